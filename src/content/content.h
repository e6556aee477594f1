#pragma once
// The game's content: every scene builder, registered with a world by name.

#include <string>

namespace cb {
class World;

// Registers every scene of the game and resets the program-wide state every run starts from.
void RegisterContent(World& world);

// The settings file shipped with the content.
std::string ShippedSettingsPath();
}  // namespace cb
