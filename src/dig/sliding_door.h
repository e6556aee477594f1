#pragma once
// The sliding cell door: the police officer opens and closes it on the "knock_Door" object.
// It slides its local position straight between two end points at a fixed speed; a new
// command reverses it at once from wherever it is.

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"

namespace cb {

class SlidingDoor : public GameBehaviour {
    CB_BEHAVIOUR(SlidingDoor)
    CB_OPS(SlidingDoor, OpenDoor, CloseDoor, ToggleDoor)

public:
    // --- scene references --------------------------------------------------------------------
    Ref<SceneObject> door;  // the moving part; its own object when not set

    // --- tuning ------------------------------------------------------------------------------
    Vec3 openOffset{0, 0, 3};  // open position minus closed one, in the parent's space
    float slideSpeed = 2;      // units per second [Limit: >= 0]

    // --- state -------------------------------------------------------------------------------
    Vec3 closedPosition{};  // set before the first frame from the door's local position
    Vec3 openPosition{};    // closedPosition + openOffset
    bool isOpen = false;    // the door's goal
    bool isMoving = false;  // sliding toward the goal

    // --- sound -------------------------------------------------------------------------------
    Ref<AudioSource> Door;              // plays the door sounds
    std::vector<AudioClip> audioClips;  // 0 opening, 1 closing

    // --- operations --------------------------------------------------------------------------
    void OpenDoor();
    void CloseDoor();
    void ToggleDoor();  // flips the goal without a sound

    void Start() override;
    void Update() override;

private:
    void PlayClip(size_t index);
};

}  // namespace cb
