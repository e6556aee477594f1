#pragma once
// Bullet's heap (internal to the physics folder): every allocation Bullet makes goes through
// size-class free lists, so the blocks its broadphase trees, contact algorithms and
// manifolds take and give back every step are reused instead of asked of malloc again.

namespace cb::bullet_heap {

// Points Bullet's allocator at the free lists; once per process, before any Bullet object
// exists (called at start-up and again, harmlessly, by each physics world).
void Install();

}  // namespace cb::bullet_heap
