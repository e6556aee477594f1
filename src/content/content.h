#pragma once
// The game's content: registers every scene builder with a world.

namespace cb {
class World;
void RegisterContent(World& world);
}  // namespace cb
