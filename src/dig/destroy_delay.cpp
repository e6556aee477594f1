/*
 * Start launches a routine that waits, then destroys the object, without blocking the frame.
 */
#include "dig/destroy_delay.h"

#include "platform/core/world.h"

namespace cb {

void DestroyDelay::Start() { StartRoutine(DestroyLater(), "DestroyLater"); }

Routine DestroyDelay::DestroyLater() {
    co_await WaitSeconds(destroyDelay);
    world().Destroy(&gameObject());
}

}  // namespace cb
