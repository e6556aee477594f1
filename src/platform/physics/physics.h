#pragma once
// Physics on Bullet: colliders, triggers, queries, rigid bodies, character controller.
// (Being written; the World relies only on the constructor and Step.)

namespace cb {
class World;

class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    // One fixed step of `dt` scaled seconds; trigger and collision callbacks are delivered
    // before it returns.
    void Step(float dt);

private:
    World& world_;
};
}  // namespace cb
