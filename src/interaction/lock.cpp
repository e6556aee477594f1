/*
 * Opens a lock once, first easing its door's count and then showing the result, and repeats only
 * the visible part after a load.
 */
#include "interaction/lock.h"

#include "foundation/scene_refs.h"
#include "interaction/door.h"
#include "platform/anim/animation.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"

namespace cb {

void Lock::Awake() {
    // An Animation on the lock object replaces the one set in the content; without one, the set
    // reference stays.
    if (auto* own = gameObject().GetComponent<Animation>()) lockAnimation = own;
}

void Lock::UnlockLock() {
    CB_FAIL_COND_MSG(isOpen, log(), "Lock \"", gameObject().name(), "\" is already open");
    if (Door* d = door.get()) {
        d->locksCount -= 1;
        d->UpdateState();
    }
    isOpen = true;
    PlayAt(world(), unlockSound, gameObject().position());
    UnlockEvent();
}

void Lock::UnlockEvent() {
    if (auto* body = gameObject().GetComponent<Rigidbody>()) {
        body->isKinematic = false;
        body->ApplyFields();
    }
    if (Animation* anim = lockAnimation.get()) anim->Play(unlockAnim);
}

void Lock::LoadState() {
    // UnlockLock would stop at its own guard here because isOpen is already set, so the fall and
    // clip are called directly.
    if (isOpen) UnlockEvent();
}

}  // namespace cb
