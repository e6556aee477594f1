#include "platform/physics/physics.h"

namespace cb {
PhysicsWorld::PhysicsWorld(World& world) : world_(world) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float) {}
}  // namespace cb
