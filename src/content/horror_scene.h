#pragma once
// Horror mode's scenes:
//   "MainMenu_Horror"     the horror menu: story or open world, the level choice, the kit, back
//                         to "MainMenu" (horror_menu_scene.cpp)
//   "GamePlay_Horror"     the eleven story levels around one player (horror_scene.cpp, the
//                         levels in horror_levels.cpp)
//   "MainMenu_HorrorKit"  the horror kit's menu (horror_kit_scene.cpp)
//   "GamePlay_HorrorKit"  the kit's level with lives (horror_kit_scene.cpp)
// The kit's loader shares "LoadScene" with the dig mode (loading_scene.cpp).
//
// Every level of "GamePlay_Horror" has its own area of the prison wing, kHorrorLevelSpacing
// apart along x: its floors, walls and ceilings stand in "Env" (always active, so the
// navigation mesh is baked for all of them when the scene loads), and what the level plays with
// (doors, keys, locks, hiding places, the puzzle, trigger zones, lights, the stalker's
// waypoints) in its set-up "Levels/Level<n>", inactive until that level is played.

#include "foundation/scene_names.h"
#include "platform/core/math.h"

namespace cb {

class World;


inline constexpr int kHorrorLevelCount = 11;
inline constexpr float kHorrorLevelSpacing = 60;  // metres between the level areas' origins

// Layers of horror mode's objects.
namespace horror_layers {
inline constexpr int kPlayer = 8;     // the player's body (the interaction ray skips it)
inline constexpr int kInteract = 9;   // doors, items, locks, hiding places, puzzle tiles
inline constexpr int kHeldItem = 10;  // an item in the hand
}  // namespace horror_layers

// The tag of everything the player can use.
inline constexpr char kHorrorInteractTag[] = "Interact";

// Where level n's area starts (its spawn point lies inside it).
[[nodiscard]] inline Vec3 HorrorLevelOrigin(int level) {
    return {kHorrorLevelSpacing * static_cast<float>(level), 0, 0};
}

void RegisterHorrorScenes(World& world);

}  // namespace cb
