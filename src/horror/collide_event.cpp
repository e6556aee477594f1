/*
 * Turns hard enough collisions into a sound at the prop, keeping no state between hits.
 */
#include "horror/collide_event.h"

#include "foundation/scene_refs.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace cb {

namespace {
constexpr float kSoundingSpeed = 2;  // m/s of relative speed
}  // namespace

void CollideEvent::OnCollisionEnter(const Collision& collision) {
    // The comparison is strict: exactly 2 m/s stays silent.
    if (collision.relativeVelocity.Magnitude() > kSoundingSpeed)
        PlayAt(world(), collideSound, gameObject().position());
}

}  // namespace cb
