/*
 * Turns door commands into motion: a command only sets the goal and the moving flag, and the
 * per-frame update slides the door until it arrives. Each step starts from the door's current
 * position, so a command given mid-slide needs no special handling.
 */
#include "dig/sliding_door.h"

#include <string>

#include "foundation/scene_refs.h"
#include "platform/core/error.h"
#include "platform/core/world.h"

namespace cb {

namespace {
// Closer than this the door snaps onto its goal and stops.
constexpr float kArriveDistance = 0.01f;
}  // namespace

void SlidingDoor::OpenDoor() {
    isOpen = true;
    isMoving = true;
    PlayClip(0);
}

void SlidingDoor::CloseDoor() {
    isOpen = false;
    isMoving = true;
    PlayClip(1);
}

void SlidingDoor::ToggleDoor() {
    isOpen = !isOpen;
    isMoving = true;
}

void SlidingDoor::Start() {
    if (!door) door = &gameObject();
    // The position found here counts as closed, and both end points stay fixed from then on.
    closedPosition = door->localPosition();
    openPosition = closedPosition + openOffset;
}

void SlidingDoor::Update() {
    if (!isMoving) return;
    SceneObject* moving = door.get();
    if (!moving) return;  // the moving part is gone; nothing left to slide
    Vec3 goal = isOpen ? openPosition : closedPosition;
    // At speed 2 a 0.02 s frame moves the door 0.04 units, so the default 3-unit offset takes
    // about 1.5 s.
    Vec3 now = MoveTowards(moving->localPosition(), goal, slideSpeed * time().deltaTime);
    if (Distance(now, goal) < kArriveDistance) {
        now = goal;
        isMoving = false;
    }
    moving->SetLocalPosition(now);
}

void SlidingDoor::PlayClip(size_t index) {
    PlayClipAt(Door.get(), audioClips, static_cast<long long>(index), log(),
               "SlidingDoor: no door clip");
}

}  // namespace cb
