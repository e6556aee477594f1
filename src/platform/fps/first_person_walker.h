#pragma once
// FirstPersonWalker: the dig-mode player's walking and looking. It sits on the player's root
// (with its CharacterController) and each frame
//   - moves the controller by the "Horizontal" and "Vertical" axes at `walkSpeed`, with
//     gravity, in the body's own heading (scaled time: a paused game stands still);
//   - turns the body about Y by "Mouse X" and tilts `cameraPivot` by "Mouse Y" within
//     +-`pitchLimit`.
// Turns are deltas on the rotation the objects have now, so a script or a cutscene that sets
// the body or the camera directly is taken as the new starting point, not undone.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class CharacterController;

class FirstPersonWalker : public GameBehaviour {
    CB_BEHAVIOUR(FirstPersonWalker)
public:
    // --- scene references ----------------------------------------------------------------
    Ref<SceneObject> cameraPivot;         // tilted by "Mouse Y" (the player's camera)
    Ref<CharacterController> controller;  // on the own object when not set

    // --- tuning --------------------------------------------------------------------------
    float walkSpeed = 2.5f;   // metres per second at full axis [Limit: >= 0]
    float lookSpeed = 2.f;    // degrees per unit of "Mouse X"/"Mouse Y" per frame
    float pitchLimit = 80.f;  // degrees up and down from level [Limit: 0..89]
    bool invertY = false;     // "Mouse Y" up looks down when set

    void Awake() override;
    void Update() override;

    // The camera's pitch in degrees, -180..180 (positive looks down), read from its rotation.
    [[nodiscard]] float CurrentPitch() const;
};

}  // namespace cb
