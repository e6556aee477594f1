/*
 * InteractDoor refuses, closes or opens, and keeps in `state` which clip opened the leaf so that
 * closing can play its counterpart. UpdateState and LoadState bring in changes made from outside,
 * by locks and by a save file.
 */
#include "interaction/door.h"

#include "foundation/scene_refs.h"
#include "platform/anim/animation.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"

namespace cb {

// A saved state has to be written after this runs, or it is lost.
void Door::Awake() { state = 0; }

void Door::InteractDoor(int side) {
    const Animation* anim = animationDoor.get();
    if (anim && anim->isPlaying()) return;  // the leaf is still moving
    const Vec3 at = gameObject().position();
    if (locked || locksCount != 0) {
        PlayAt(world(), tryOpenSound, at);
        PlayClip(tryOpenName);
        return;
    }
    if (IsOpen()) {
        PlayAt(world(), closeSound, at);
        // A door opened from side 1 has state 2, so using it next from side 0 still plays
        // closeNameB.
        PlayClip(state == 1 ? closeNameA : closeNameB);
        state = 0;
        return;
    }
    PlayAt(world(), openSound, at);
    if (side == 0) {
        PlayClip(openNameA);
        state = 1;
    } else {
        PlayClip(openNameB);
        state = 2;
    }
}

void Door::UnlockDoor() {
    PlayAt(world(), unlockSound, gameObject().position());
    locked = false;
}

void Door::UpdateState() {
    if (locksCount > 0) return;
    if (auto* body = gameObject().GetComponent<Rigidbody>()) {
        body->isKinematic = false;
        body->ApplyFields();
    }
}

void Door::LoadState() {
    if (animationDoor) {
        // State 0 plays nothing, and no sound is played for a restored door.
        if (state == 1) PlayClip(openNameA);
        if (state == 2) PlayClip(openNameB);
    }
    UpdateState();
}

void Door::PlayClip(const std::string& clip) {
    if (Animation* anim = animationDoor.get()) anim->Play(clip);
}

void DoorSiders::InteractWithDoor() {
    Door* door = genDoor.get();
    CB_FAIL_COND_MSG(!door, log(), "DoorSiders \"", gameObject().name(), "\": no door");
    door->InteractDoor(doorSideID);
}

}  // namespace cb
