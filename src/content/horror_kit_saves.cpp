// The kit level's saved objects. The level is built in horror_levels.cpp (KitLevel); this file
// numbers what a continued game restores: both doors, the padlock, the two keys and the loose
// bottles, the puzzle's tiles and empty cell, and the two draughts of the hall. The exit zone
// is not saved: firing it ends the level, so no save can hold it fired.

#include "content/horror_kit_saves.h"

#include <string>

#include "horror/game_controll.h"
#include "platform/core/behaviour.h"
#include "horror/save_game_manager.h"
#include "platform/core/error.h"
#include "platform/core/world.h"

namespace cb::horror_build {

namespace {

struct Saved {
    const char* path;  // under the set-up
    ObjectType type;
    int id;
};

constexpr Saved kSaved[] = {
    {"CellDoor", ObjectType::door, kKitDoorIDs},
    {"OfficeDoor", ObjectType::door, kKitDoorIDs + 1},
    {"Padlock", ObjectType::locks, kKitLockIDs},
    {"Key", ObjectType::item, kKitItemIDs},
    {"PadlockKey", ObjectType::item, kKitItemIDs + 1},
    {"Bottle0", ObjectType::item, kKitItemIDs + 2},
    {"Bottle1", ObjectType::item, kKitItemIDs + 3},
    {"Bottle2", ObjectType::item, kKitItemIDs + 4},
    {"Puzzle/Tile0", ObjectType::puzzle, kKitTileIDs},
    {"Puzzle/Tile1", ObjectType::puzzle, kKitTileIDs + 1},
    {"Puzzle/Tile2", ObjectType::puzzle, kKitTileIDs + 2},
    {"Puzzle/Tile3", ObjectType::puzzle, kKitTileIDs + 3},
    {"Puzzle/Tile4", ObjectType::puzzle, kKitTileIDs + 4},
    {"Puzzle/Tile5", ObjectType::puzzle, kKitTileIDs + 5},
    {"Puzzle/Tile6", ObjectType::puzzle, kKitTileIDs + 6},
    {"Puzzle/Tile7", ObjectType::puzzle, kKitTileIDs + 7},
    {"Puzzle/Empty", ObjectType::puzzle, kKitTileIDs + 8},
    {"HallDraft", ObjectType::triggerEvent, kKitZoneIDs},
    {"Whisper", ObjectType::triggerEvent, kKitZoneIDs + 1},
};

// Hides its object as soon as it is created. A saved thing that waits hidden (the padlock key
// the puzzle reveals) must still register when the level is built: a save written before it
// shows would otherwise leave it out, and the continued level would not know it.
class HiddenAtStart : public GameBehaviour {
    CB_BEHAVIOUR(HiddenAtStart)
public:
    void Awake() override { object()->SetActive(false); }
};

}  // namespace

SaveGameManager* AddKitSaves(World& w, GameControll& control, SceneObject& setup) {
    auto* manager = control.object()->AddComponent<SaveGameManager>();
    for (const Saved& s : kSaved) {
        SceneObject* o = setup.FindChild(s.path);
        if (!o) {
            Warn(w.log(), "Kit level: no \"", s.path, "\" to save");
            continue;
        }
        const bool hidden = !o->activeSelf();
        if (hidden) o->SetActive(true);
        auto* id = o->AddComponent<ObjectSaveID>();
        id->objectID = s.id;
        id->objectType = s.type;
        if (hidden) o->AddComponent<HiddenAtStart>();
    }
    return manager;
}

}  // namespace cb::horror_build
