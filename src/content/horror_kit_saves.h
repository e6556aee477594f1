#pragma once
// The kit level's save: the SaveGameManager beside its game control, and an ObjectSaveID with
// a level-unique number on every saved thing of its set-up. Only the horror content files and
// their tests include this header.

namespace cb {

class GameControll;
class SaveGameManager;
class SceneObject;
class World;

namespace horror_build {

// Numbers by kind, so that a record in a file tells what it was: doors from 1, locks from 10,
// items and loose props from 20, puzzle tiles (the empty cell too) from 40, trigger zones
// from 60.
inline constexpr int kKitDoorIDs = 1;
inline constexpr int kKitLockIDs = 10;
inline constexpr int kKitItemIDs = 20;
inline constexpr int kKitTileIDs = 40;
inline constexpr int kKitZoneIDs = 60;

// Adds the manager to `control`'s object and the numbers to the saved objects under `setup`
// (the kit level's "Level"). A saved object missing from the set-up is reported with a warning.
SaveGameManager* AddKitSaves(World& world, GameControll& control, SceneObject& setup);

}  // namespace horror_build
}  // namespace cb
