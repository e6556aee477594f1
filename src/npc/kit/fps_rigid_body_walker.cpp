/*
 * Turns the player's input into stance, speed, lean and landing time, kept in public fields for
 * others to read. Awake fills in references left unset and applies the starting stance. Update
 * handles the stance buttons first, so the sprint test and the speed of the same frame already see
 * the new stance. Both stance setters end in ApplyStance, which derives capsule size and camera
 * height from one stance height.
 */
#include "npc/kit/fps_rigid_body_walker.h"

#include <cmath>

#include "npc/ai.h"
#include "npc/kit/npc_layers.h"
#include "platform/core/world.h"
#include "platform/fps/first_person_walker.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"

namespace cb {

void FPSRigidBodyWalker::Awake() {
    if (!capsule) capsule = gameObject().GetComponent<CharacterController>();
    if (!walker) walker = gameObject().GetComponent<FirstPersonWalker>();
    if (!cameraObj && walker) cameraObj = walker->cameraPivot;
    hits_.reserve(8);
    ApplyStance();
}

// Turning crouch on clears prone, so the setters never leave both set; SetProne mirrors this.
void FPSRigidBodyWalker::SetCrouched(bool on) {
    crouched = on;
    if (on) prone = false;
    ApplyStance();
}

void FPSRigidBodyWalker::SetProne(bool on) {
    prone = on;
    if (on) crouched = false;
    ApplyStance();
}

// The capsule keeps its feet where they are: its centre sits at half its height.
void FPSRigidBodyWalker::ApplyStance() {
    const float h = prone ? proneHeight : crouched ? crouchHeight : standHeight;
    if (CharacterController* cc = capsule.get()) {
        // A capsule can't be shorter than its two round ends: with a radius of 0.4, the prone
        // height of 0.6 becomes 0.8.
        cc->height = std::max(h, 2 * cc->radius);
        cc->center = {0, cc->height / 2, 0};
    }
    if (SceneObject* cam = cameraObj.get()) {
        Vec3 p = cam->localPosition();
        // Uses the stance height, not the capsule's clamped one: standing gives 1.8 - 0.15 = 1.65.
        p.y = std::max(0.2f, h - eyeBelowTop);
        cam->SetLocalPosition(p);
    }
}

void FPSRigidBodyWalker::Update() {
    Input& input = world().input();
    const float now = static_cast<float>(time().time);
    if (input.GetButtonDown("Crouch")) SetCrouched(!crouched);
    if (input.GetButtonDown("Prone")) SetProne(!prone);

    const bool moving =
        std::abs(input.GetAxis("Horizontal")) > 0.1f || std::abs(input.GetAxis("Vertical")) > 0.1f;
    sprintActive = input.GetButton("Sprint") && moving && !crouched && !prone;
    if (FirstPersonWalker* w = walker.get())
        w->walkSpeed = prone ? proneSpeed : crouched ? crouchSpeed : sprintActive ? sprintSpeed : walkSpeed;

    const float lean = std::clamp(input.GetAxis("Lean"), -1.f, 1.f);
    // At 4 units per second, going from upright to full lean takes a quarter of a second.
    leanAmt = MoveTowards(leanAmt, lean, 4 * time().deltaTime);
    if (SceneObject* l = leanObj.get()) {
        Vec3 p = l->localPosition();
        p.x = leanAmt * leanDistance;
        l->SetLocalPosition(p);
    }

    if (CharacterController* cc = capsule.get()) {
        const bool grounded = cc->isGrounded();
        // Only the change from air to ground counts. grounded_ starts true, so a player who begins
        // on the ground records no landing.
        if (grounded && !grounded_) dropTime = now;
        grounded_ = grounded;
    }

    if (input.GetButtonDown("Interact")) Use();
}

bool FPSRigidBodyWalker::Use() {
    const SceneObject* eye = cameraObj ? cameraObj.get() : &gameObject();
    world().physics().RaycastAll(eye->position(), eye->forward(), hits_, useRange,
                                 npc_layers::kSearchMask);
    for (const RaycastHit& h : hits_) {
        if (!h.object || h.object == &gameObject() || h.object->IsChildOf(&gameObject())) continue;
        AI* ai = h.object->GetComponentInParent<AI>();
        // The first listed hit outside the player's own body decides; if it has no AI, later hits
        // are not tried.
        if (!ai) return false;
        ai->CommandNPC();
        return true;
    }
    return false;
}

}  // namespace cb
