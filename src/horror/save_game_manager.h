#pragma once
// The horror kit's save and continue. Every object that takes part carries an ObjectSaveID
// with a number unique in the level and the kind of record it writes; the level's
// SaveGameManager (on the game control's object) collects them as they are created, writes
// "save.xml" in the data folder on Save and leaves for the main menu, and on a continued game
// ("LoadGame" 1) reads the file back before any object's first frame: lives, then each
// object by its number, destroying the objects the file no longer lists (a key used up).
//
//   manager->Save();   // the pause panel's save-and-exit control
//
// Failures, all fail-soft: a file that does not parse, lacks "lifes", has an "instance"
// without a readable "id" or a record value that does not read is refused as a whole with one
// warning line, moved aside to "save.xml.corrupt-<n>", and the level starts fresh (nothing is
// half-restored: the whole file is checked before any object changes). A save that cannot be
// written (a read-only folder, a full disk) logs an error, keeps the previous file and stays
// in the level, so the player can try again or leave without saving. A write cut short by a
// crash leaves its temporary file "save.xml.tmp.<pid>.<n>" beside the save; the next write or
// load removes it (that name only, regular files only).
//
// For the level builder: put the SaveGameManager beside the GameControll; give each saved
// item, door leaf, lock, puzzle tile (the empty cell too) and trigger zone an ObjectSaveID
// with its `objectID` and `objectType`, on the object that carries its Item, Door, Lock,
// PuzzleBlock or TriggerEvents. Bind the save control to "Save".

#include <optional>
#include <string>
#include <vector>

#include "horror/save_file.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class GameControll;
class SaveGameManager;

class ObjectSaveID : public GameBehaviour {
    CB_BEHAVIOUR(ObjectSaveID)

public:
    // --- tuning ----------------------------------------------------------------------------
    int objectID = 0;                        // unique within the level
    ObjectType objectType = ObjectType::door;  // the record this object writes

    // --- scene references (found when created) ----------------------------------------------
    Ref<SaveGameManager> saveManager;

    // The record of this object now, read from its transform and its Door, PuzzleBlock, Lock
    // or TriggerEvents; none (with a warning) when the object lacks the behaviour its kind
    // reads.
    [[nodiscard]] std::optional<SaveEntry> GetElement() const;

    void Awake() override;
    void OnDestroy() override;
};

class SaveGameManager : public GameBehaviour {
    CB_BEHAVIOUR(SaveGameManager)
    CB_OPS(SaveGameManager, Save, Load)

public:
    static constexpr const char kFileName[] = "save.xml";

    // --- scene references and state (set when created) --------------------------------------
    Ref<GameControll> gameControll;  // the own object's
    std::string path;                // data folder + "/save.xml"; empty: nothing is saved
    std::vector<Ref<ObjectSaveID>> objectsToSave;  // in registration order

    // --- operations ---------------------------------------------------------------------------
    // Writes the file, then the game control's MainMenuExit 1 (which leaves for the main menu
    // with "HasSaveGame" 1); a failed write stays in the level.
    void Save();
    // Writes the file atomically (the old one stays whole until the new one is on disk) and
    // logs its path; false, with an error line and the previous file kept, when it cannot.
    bool WriteSave();
    // Reads the file and restores the level from it; "Save file not found!" without one.
    void Load();

    // --- hooks --------------------------------------------------------------------------------
    void Awake() override;
    // The continued game is restored at the manager's first activation: after every object of
    // the scene has registered, before any first frame, so the life screen, the puzzles'
    // first check and everything else starts from the saved state.
    void OnEnable() override;

private:
    // Reads, checks and applies the file at `path` (which exists); false when refused.
    bool Restore();
    // Moves the refused file aside with one warning line; false.
    bool RefuseFile(const std::string& why);
    // Removes the temporary files of writes that a crash cut short (they would stay forever),
    // before each write and each load.
    void RemoveLeftovers();
    bool loaded_once_ = false;
};

}  // namespace cb
