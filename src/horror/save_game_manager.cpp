#include "horror/save_game_manager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/pref_keys.h"
#include "horror/game_controll.h"
#include "horror/puzzle.h"
#include "horror/trigger_events.h"
#include "interaction/door.h"
#include "interaction/inventory.h"
#include "interaction/lock.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/device/files.h"
#include "platform/store/pref_store.h"

namespace cb {

namespace {

// A save of a level is a few kilobytes; a file far beyond this is not one.
constexpr std::uintmax_t kMaxSaveBytes = std::uintmax_t{16} << 20;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Angles are written in [0, 360): an angle that came out as -0 is 0.
Vec3 Angles(const SceneObject& o) {
    const Vec3 e = o.eulerAngles();
    // Adding positive zero turns -0 into 0 and leaves other values unchanged; otherwise the file
    // would show "-0".
    return {e.x + 0.f, e.y + 0.f, e.z + 0.f};
}

const char* KindName(ObjectType type) {
    switch (type) {
        case ObjectType::item: return "item";
        case ObjectType::door: return "door";
        case ObjectType::switchable: return "switchable";
        case ObjectType::puzzle: return "puzzle";
        case ObjectType::locks: return "locks";
        case ObjectType::triggerEvent: return "triggerEvent";
    }
    return "unknown";
}

// Whether `o` carries the behaviour its kind reads and writes.
bool HasPart(const SceneObject& o, ObjectType type) {
    switch (type) {
        case ObjectType::door: return o.GetComponent<Door>() != nullptr;
        case ObjectType::puzzle: return o.GetComponent<PuzzleBlock>() != nullptr;
        case ObjectType::locks: return o.GetComponent<Lock>() != nullptr;
        case ObjectType::triggerEvent: return o.GetComponent<TriggerEvents>() != nullptr;
        // Items and switchables need no behaviour of their own. An unknown kind passes too, and
        // GetElement sorts it out in its default case.
        default: return true;
    }
}

}  // namespace

// --- ObjectSaveID ------------------------------------------------------------------------------

void ObjectSaveID::Awake() {
    saveManager = world().FindObjectOfType<SaveGameManager>(true);
    CB_FAIL_COND_MSG(!saveManager, log(), "ObjectSaveID \"", gameObject().name(),
                     "\": no SaveGameManager in the level; it is not saved");
    saveManager->objectsToSave.emplace_back(this);
}

// The manager may already be gone, or Awake may have found none; then there is no list to leave.
void ObjectSaveID::OnDestroy() {
    SaveGameManager* manager = saveManager.get();
    if (!manager) return;
    // Matches by object and not by objectID, so another object with the same number stays listed.
    // References that have gone dead are swept out in the same pass.
    std::erase_if(manager->objectsToSave, [this](const Ref<ObjectSaveID>& r) {
        const ObjectSaveID* o = r.get();
        return !o || o == this;
    });
}

std::optional<SaveEntry> ObjectSaveID::GetElement() const {
    const SceneObject& o = gameObject();
    // This check is what allows the cases below to dereference GetComponent without testing it
    // again.
    CB_FAIL_COND_V_MSG(!HasPart(o, objectType), std::nullopt, log(), "ObjectSaveID \"", o.name(),
                       "\": a ", KindName(objectType),
                       " record needs its behaviour on the object; it is not saved");
    SaveEntry e;
    e.id = objectID;
    e.type = objectType;
    SaveValues& v = e.values;
    switch (objectType) {
        case ObjectType::item:
            v.position = o.position();
            v.euler = Angles(o);
            // In the hand it is saved as dropped: the continued level has no hand to hang on.
            if (const Inventory* hand = o.GetComponentInParent<Inventory>(); hand && hand->CurrentItem.get() == &o) {
                // Position and rotation are replaced together, so the saved pose is either the
                // full resting pose or the full pose in the hand.
                if (const auto rest = hand->DropRest()) {
                    v.position = rest->position;
                    v.euler = rest->euler;
                } else {
                    Warn(log(), "ObjectSaveID \"", o.name(),
                         "\": nothing solid below the held item; it is saved where the hand holds it");
                }
            }
            break;
        case ObjectType::door: {
            const Door& door = *o.GetComponent<Door>();
            v.locked = door.locked;
            v.state = door.state;
            v.locks = door.locksCount;
            break;
        }
        case ObjectType::puzzle:
            v.position = o.position();
            v.puzzleID = o.GetComponent<PuzzleBlock>()->ID;
            break;
        case ObjectType::locks:
            v.position = o.position();
            v.euler = Angles(o);
            v.open = o.GetComponent<Lock>()->isOpen;
            break;
        case ObjectType::triggerEvent: v.open = o.GetComponent<TriggerEvents>()->activated; break;
        case ObjectType::switchable: break;
        default: return std::nullopt;  // a kind the file has no record for
    }
    return e;
}

// --- SaveGameManager: hooks ----------------------------------------------------------------------

void SaveGameManager::Awake() {
    const std::string& folder = world().device().persistentDataPath();
    // An empty path means there is no data folder. RemoveLeftovers and Restore do not test for it,
    // so their callers must.
    path = folder.empty() ? std::string() : folder + "/" + kFileName;
    gameControll = gameObject().GetComponent<GameControll>();
    if (!gameControll)
        Warn(log(), "SaveGameManager \"", gameObject().name(),
             "\": no GameControll on its object; the lives are saved as 0 and Save stays in the level");
}

void SaveGameManager::OnEnable() {
    if (loaded_once_) return;
    loaded_once_ = true;
    PrefStore& store = prefs();
    if (!store.HasKey(keys::LoadGame) || store.GetInt(keys::LoadGame, 0) != 1) return;
    if (path.empty()) return;
    RemoveLeftovers();
    std::error_code ec;
    // symlink_status: a link in the save's place is there (and refused), even a dangling one.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return;
    if (Restore()) log().Info("GameLoaded!");
}

// --- SaveGameManager: operations -----------------------------------------------------------------

void SaveGameManager::Save() {
    // The game control's exit with the save kept writes the file through WriteSave.
    if (GameControll* control = gameControll.get()) control->MainMenuExit(1);
    else WriteSave();
}

bool SaveGameManager::WriteSave() {
    if (path.empty()) {
        log().Error("SaveGameManager: there is no data folder; the game is not saved");
        return false;
    }
    // "HasSaveGame" cannot be kept in this run (another copy of the game has the data folder,
    // or the store cannot be written): a file written now would only replace that copy's save.
    if (prefs().readOnly()) {
        log().Error(Concat("SaveGameManager: progress is not saved in this run; ", Quoted(path),
                           " is left as it is"));
        return false;
    }
    RemoveLeftovers();
    std::vector<SaveEntry> entries;
    entries.reserve(objectsToSave.size());
    for (const Ref<ObjectSaveID>& r : objectsToSave)
        if (const ObjectSaveID* o = r.get())
            if (auto e = o->GetElement()) entries.push_back(*e);
    const GameControll* control = gameControll.get();
    const std::string text = WriteSaveText(entries, control ? control->lifeCount : 0);
    std::string error;
    if (!WriteFileAtomically(path, text, error, world().device().simulatedWriteFailure)) {
        log().Error(Concat("SaveGameManager: cannot write ", Quoted(path), " (", error,
                           "); the previous save is kept"));
        return false;
    }
    log().Info(path);
    return true;
}

void SaveGameManager::Load() {
    if (!path.empty()) RemoveLeftovers();
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        log().Info("Save file not found!");
        return;
    }
    Restore();
}

void SaveGameManager::RemoveLeftovers() {
    // A run that saves nothing leaves the folder's files, stale ones too, to the copy that saves.
    if (prefs().readOnly()) return;
    const StaleTempSweep sweep = RemoveStaleTempFiles(path);
    for (const std::string& file : sweep.removed)
        log().Info(Concat("SaveGameManager: removed ", Quoted(file), ", left by a save that was cut short"));
    for (const std::string& failure : sweep.failed)
        Warn(log(), "SaveGameManager: cannot remove a temporary file left by a save that was cut short (",
             failure, ")");
}

bool SaveGameManager::Restore() {
    std::string text;
    std::string error;
    if (!ReadWholeFile(path, kMaxSaveBytes, text, error)) {
        // A link in the save's place is not followed, and left where it is.
        if (error.find("link") != std::string::npos) {
            Warn(log(), "SaveGameManager: ", Quoted(path), " ", error, "; the level starts fresh");
            return false;
        }
        if (error.starts_with("is larger")) return RefuseFile("it is too large for a save file");
        return RefuseFile("it cannot be read (" + error + ")");
    }

    // The objects to restore, with the kind each reads; one that cannot take its record is
    // left as built.
    std::vector<ObjectSaveID*> objects;
    std::vector<SaveEntry> wanted;
    for (const Ref<ObjectSaveID>& r : objectsToSave) {
        ObjectSaveID* o = r.get();
        if (!o) continue;
        if (!HasPart(o->gameObject(), o->objectType)) {
            Warn(log(), "ObjectSaveID \"", o->gameObject().name(), "\": a ",
                 KindName(o->objectType),
                 " record needs its behaviour on the object; it stays as built");
            continue;
        }
        objects.push_back(o);
        SaveEntry entry{o->objectID, o->objectType, {}};
        if (o->objectType == ObjectType::puzzle)
            if (const PuzzleBlock* tile = o->gameObject().GetComponent<PuzzleBlock>())
                entry.group = reinterpret_cast<uintptr_t>(tile->puzzle.get());
        wanted.push_back(entry);
    }
    // A save holds at most the lives the level starts with: they only go down.
    SaveLimits limits;
    if (const GameControll* control = gameControll.get()) limits.maxLives = control->lifeCount;
    SaveContent content;
    std::string why;
    if (!ReadSaveText(text, wanted, content, why, limits)) return RefuseFile(why);
    for (const std::string& warning : content.warnings)
        Warn(log(), "SaveGameManager: ", Quoted(path), ": ", warning);

    // The file is good: apply it, but for the records it refused.
    if (!content.livesRefused) {
        log().Info(std::to_string(content.lives));
        if (GameControll* control = gameControll.get()) control->lifeCount = content.lives;
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        SceneObject& o = objects[i]->gameObject();
        const std::optional<SaveValues>& record = content.records[i];
        if (content.refused[i]) continue;  // stays as built
        if (!record) {
            world().Destroy(&o);  // at the end of the frame; the list shrinks then
            continue;
        }
        const SaveValues& v = *record;
        switch (objects[i]->objectType) {
            case ObjectType::item:
                o.SetPosition(v.position);
                o.SetEulerAngles(v.euler);
                break;
            case ObjectType::door: {
                Door& door = *o.GetComponent<Door>();
                door.locked = v.locked;
                door.state = v.state;
                door.locksCount = v.locks;
                door.LoadState();
                break;
            }
            case ObjectType::puzzle: {
                PuzzleBlock& tile = *o.GetComponent<PuzzleBlock>();
                o.SetPosition(v.position);
                tile.ID = v.puzzleID;
                // The saved layout stands in for a shuffle; the puzzle's first check sees it.
                if (Puzzle* puzzle = tile.puzzle.get()) puzzle->randomize = false;
                break;
            }
            case ObjectType::locks: {
                Lock& lock = *o.GetComponent<Lock>();
                o.SetPosition(v.position);
                o.SetEulerAngles(v.euler);
                lock.isOpen = v.open;
                if (lock.isOpen) lock.UnlockEvent();
                break;
            }
            case ObjectType::triggerEvent: {
                TriggerEvents& zone = *o.GetComponent<TriggerEvents>();
                zone.activated = v.open;
                zone.LoadState();
                break;
            }
            default: break;
        }
    }
    return true;
}

bool SaveGameManager::RefuseFile(const std::string& why) {
    namespace fs = std::filesystem;
    if (prefs().readOnly()) {
        // Moving it aside is a write this run may not make (another copy may be using it).
        Warn(log(), "SaveGameManager: ", Quoted(path), " is not a usable save file (", why,
             "); left as it is, since this run saves nothing, and the level starts fresh");
        return false;
    }
    std::error_code ec;
    std::string aside;
    for (int n = 1;; ++n) {
        aside = path + ".corrupt-" + std::to_string(n);
        if (!fs::exists(aside, ec) || ec) break;
    }
    if (!ec) fs::rename(path, aside, ec);
    if (ec) {
        Warn(log(), "SaveGameManager: ", Quoted(path), " is not a usable save file (", why,
             ") and cannot be moved aside (", ec.message(), "); the level starts fresh");
        return false;
    }
    Warn(log(), "SaveGameManager: ", Quoted(path), " is not a usable save file (", why,
         "); moved it to ", Quoted(aside), " and the level starts fresh");
    return false;
}

}  // namespace cb
