#pragma once
// FPSRigidBodyWalker: the kit player's stance and movement state, on the player's root next to
// the engine's FirstPersonWalker (which walks and looks) and its CharacterController (the
// capsule). Each frame it
//   - toggles crouching on "Crouch" and lying prone on "Prone", shrinking the capsule and
//     lowering the camera; sprints while "Sprint" is held, standing and moving;
//   - sets the engine walker's speed for the stance;
//   - leans by the "Lean" axis (-1 left .. 1 right), sliding `leanObj` sideways;
//   - notes when the player last landed (`dropTime`);
//   - on "Interact", gives the NPC in front of the camera (within `useRange`) its command.
// What NPCs read of it: `capsule` (its height), `leanObj`, `leanCol`, `leanAmt`, `dropTime`,
// `sprintActive`, `crouched`, `prone`.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/physics/physics.h"

namespace cb {

class CharacterController;
class Collider;
class FirstPersonWalker;

class FPSRigidBodyWalker : public GameBehaviour {
    CB_BEHAVIOUR(FPSRigidBodyWalker)
public:
    // --- scene references ----------------------------------------------------------------
    Ref<CharacterController> capsule;  // the player's capsule; the own one when unset
    Ref<FirstPersonWalker> walker;     // the engine walker; the own one when unset
    Ref<SceneObject> cameraObj;        // the player's camera (lowered when crouching)
    Ref<SceneObject> leanObj;          // moves sideways when the player leans
    Ref<Collider> leanCol;             // the lean object's collider

    // --- tuning --------------------------------------------------------------------------
    float walkSpeed = 3;      // metres per second
    float sprintSpeed = 6;
    float crouchSpeed = 1.5f;
    float proneSpeed = 0.7f;
    float standHeight = 1.8f;   // capsule heights, metres
    float crouchHeight = 1.1f;
    float proneHeight = 0.6f;
    float eyeBelowTop = 0.15f;  // the camera sits this far under the capsule's top
    float leanDistance = 0.6f;  // metres the lean object moves at full lean
    float useRange = 3;         // metres the use action reaches

    // --- state ---------------------------------------------------------------------------
    bool crouched = false;
    bool prone = false;
    bool sprintActive = false;
    float leanAmt = 0;  // -1 .. 1
    float dropTime = 0;  // game seconds when the player last landed

    void Awake() override;
    void Update() override;

    // The stances, also for scripts and tests.
    void SetCrouched(bool on);
    void SetProne(bool on);
    // The use action: the NPC in front of the camera gets CommandNPC. Returns whether one did.
    bool Use();

private:
    void ApplyStance();
    bool grounded_ = true;
    std::vector<RaycastHit> hits_;
};

}  // namespace cb
