#pragma once
// The NPC training yard "GamePlay_NPC": a walled first-person level with guards that stand
// watch and patrol, a friend ("Mack") the player commands to follow and stay, and wandering
// enemies. Reached from the main menu's "NPCbtn".

#include "foundation/scene_names.h"

namespace cb {
class World;


void RegisterNpcScene(World& world);
}  // namespace cb
