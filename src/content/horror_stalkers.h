#pragma once
// The stalker of the horror scenes: the wing's old keeper, one in each story level's set-up
// ("Levels/Level<n>/Stalker") and one in the kit's block ("Level/Stalker"), on the baked
// navigation mesh, walking the set-up's "Waypoints" (entry 0 is where his round begins and is
// never walked to again). Only the horror content files and their tests include this header.

#include <memory>
#include <vector>

#include "content/horror_scene.h"

namespace cb {

class AnimatorController;
class Enemy;
class PlayerController;
class SceneObject;
class World;

namespace horror_build {

struct LevelParts;

// The keeper's animation states, driven by the parameters the Enemy sets:
//   "Idle", "Walk" ("Magnitude" above kKeeperWalkSpeedFloor; footsteps at the steps),
//   "Search" ("Patrol" true: standing and looking about at the last point noticed),
//   "Hit0" (a catch in the open), "Hit1" (in a bed), "Hit2" (at a chest): the trigger
//   "HitPlayer" with "HitID" 0, 1 or 2; each hit calls "PlayAnimationSound" at the blow and
//   returns to "Idle" when it ends.
inline constexpr float kKeeperWalkSpeedFloor = 0.1f;  // m/s
[[nodiscard]] std::shared_ptr<const AnimatorController> KeeperAnimations(World& world);

// A stalker in every story level's set-up, hunting `player`.
void PlaceStoryStalkers(World& world, const std::vector<LevelParts>& levels, PlayerController& player);
// The kit level's stalker under `setup` (the kit level's "Level"), hunting `player`.
Enemy* PlaceKitStalker(World& world, SceneObject& setup, PlayerController& player);

}  // namespace horror_build
}  // namespace cb
