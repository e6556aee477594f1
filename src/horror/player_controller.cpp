#include "horror/player_controller.h"

#include "foundation/scene_refs.h"
#include "horror/game_controll.h"
#include "horror/hide_place.h"
#include "horror/horror_game_manager.h"
#include "interaction/inventory.h"
#include "platform/anim/animation.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {
constexpr float kBreakSpeed = -7;    // m/s of fall that breaks the legs on landing
constexpr float kMovingSpeed = 0.5f; // m/s above which the player counts as moving
constexpr float kFreeHeightNothingAbove = 3;
constexpr float kCeilingProbe = 10;  // m

// Holds an accumulated look angle within `limits` (x lower, y upper): 1 when it was held at
// the upper limit, -1 at the lower one, 0 when it lay within.
int HoldWithin(float& accumulated, Vec2 limits) {
    if (accumulated > limits.y) {
        accumulated = limits.y;
        return 1;
    }
    if (accumulated < limits.x) {
        accumulated = limits.x;
        return -1;
    }
    return 0;
}
}  // namespace

// --- lifecycle ---------------------------------------------------------------------------------

void PlayerController::Awake() {
    AS = gameObject().GetComponent<AudioSource>();
    inventory = gameObject().GetComponent<Inventory>();
    characterController = gameObject().GetComponent<CharacterController>();
    clampX = 0;
    moveSpeed = walkSpeed;
    Show(imageStand, true);
    Show(imageCrouch, false);
    Show(imageExitHidePlace, false);
    if (!characterController)
        Warn(log(), "PlayerController: \"", gameObject().name(), "\" has no character controller");
}

void PlayerController::Start() {
    // Clips are played every frame: a missing one is reported once here, then skipped.
    if (Animation* anim = cameraAnimation.get()) {
        for (const std::string* clip : {&cameraIdleAnimName, &cameraMoveAnimName, &cameraHitAnimName})
            if (!clip->empty() && !anim->HasClip(*clip))
                Warn(log(), "PlayerController: the camera has no clip \"", *clip, "\"");
    }
}

// --- the frame step ----------------------------------------------------------------------------

void PlayerController::Update() {
    CharacterController* cc = characterController.get();
    if (!cc) return;
    canBeCatchen = cc->isGrounded();
    if (locked) return;
    CameraRotation();
    HidePlaceExit();
    if (lockedMovement) return;
    Movement();
    Controll();
}

void PlayerController::CameraRotation() {
    const Input& input = world().input();
    const float rate = mouseSensetivity * 2 * time().deltaTime;
    float pitch = input.GetAxis("Mouse Y") * rate;
    float yaw = input.GetAxis("Mouse X") * rate;
    clampX += pitch;
    clampY += yaw;
    pitch = ClampXAxis(pitch);
    yaw = ClampYAxis(yaw);
    // No look, no turn: a turn by nothing would still renormalise the rotation and mark the
    // player (and the camera, and all they carry) as moved for physics.
    if (SceneObject* cam = cameraTransform.get(); cam && pitch != 0) cam->Rotate({-pitch, 0, 0});
    if (yaw != 0) gameObject().Rotate({0, yaw, 0});
}

float PlayerController::ClampXAxis(float delta) {
    // Looking up raises clampX but lowers the Euler pitch: hence the crossed limits.
    const int held = HoldWithin(clampX, clampXaxis);
    if (held == 0) return delta;
    if (SceneObject* cam = cameraTransform.get()) {
        const Vec3 e = cam->localEulerAngles();
        cam->SetLocalEulerAngles({held > 0 ? clampXaxis.x : clampXaxis.y, e.y, e.z});
    }
    return 0;
}

float PlayerController::ClampYAxis(float delta) {
    if (!clampByY) return delta;
    const int held = HoldWithin(clampY, clampYaxis);
    if (held == 0) return delta;
    const Vec3 e = gameObject().eulerAngles();
    gameObject().SetEulerAngles({e.x, held > 0 ? clampYaxis.y : clampYaxis.x, e.z});
    return 0;
}

void PlayerController::HidePlaceExit() {
    if (HidePlace* place = hidePlace.get(); place && world().input().GetButtonDown("Unhide"))
        place->ExitHidePlace();
}

void PlayerController::Movement() {
    CharacterController* cc = characterController.get();
    if (!cc) return;
    const Input& input = world().input();
    const SceneObject& body = gameObject();
    cc->SimpleMove(body.forward() * (input.GetAxis("Vertical") * moveSpeed) +
                   body.right() * (input.GetAxis("Horizontal") * moveSpeed));
    playerMoving = cc->velocity().Magnitude() > kMovingSpeed;
    if (playerMoving) {
        PlayCamera(cameraMoveAnimName);
        if (Animation* anim = cameraAnimation.get(); anim && anim->HasClip(cameraMoveAnimName))
            anim->SetSpeed(cameraMoveAnimName, moveSpeed * 0.25f);
    } else {
        PlayCamera(cameraIdleAnimName);
    }
}

void PlayerController::Controll() {
    CharacterController* cc = characterController.get();
    if (!cc) return;
    // 1. The fall: marked while falling fast, the legs break on landing.
    if (!cc->isGrounded() && cc->velocity().y <= kBreakSpeed && !legBreak) {
        legBreak = true;
    } else if (cc->isGrounded() && legBreak) {
        legBreak = false;
        PlayerLegsBreak();
    }
    // 2. Capsule height, the feet kept on the ground.
    const float t = Clamp01(time().deltaTime * lerpSpeed);
    const float target_height = crouch ? crouchHeight : normalHeight;
    cc->height += (target_height - cc->height) * t;
    cc->center = {0, -(normalHeight - cc->height) * 0.5f, 0};
    // 3. Camera height.
    if (SceneObject* cam = cameraTransform.get()) {
        const float target_y = crouch ? cameraCrouchOffset : cameraNormalOffset;
        Vec3 p = cam->localPosition();
        p.y += (target_y - p.y) * t;
        cam->SetLocalPosition(p);
    }
    // 4. Crouch, on the ground only.
    const Input& input = world().input();
    if (cc->isGrounded() && input.GetButtonDown("Crouch")) SetCrouch();
    // 5. Drop.
    if (input.GetButtonDown("Drop")) DropHeld();
}

void PlayerController::SetCrouch() {
    if (crouch) {
        if (CheckDistance() <= normalHeight) return;  // a ceiling too low to stand up
        crouch = false;
        moveSpeed = walkSpeed;
        ShowCrouchIcons(false);
    } else {
        crouch = true;
        moveSpeed = crouchSpeed;
        ShowCrouchIcons(true);
    }
}

float PlayerController::CheckDistance() const {
    const CharacterController* cc = characterController.get();
    if (!cc) return kFreeHeightNothingAbove;
    const SceneObject& body = gameObject();
    const Vec3 feet = body.position() + cc->center - Vec3{0, cc->height * 0.5f, 0};
    RaycastHit hit;
    if (world().physics().SphereCast(feet, cc->radius, body.up(), hit, kCeilingProbe,
                                     obstacleLayers))
        return hit.distance;
    return kFreeHeightNothingAbove;
}

// --- broken legs -------------------------------------------------------------------------------

void PlayerController::PlayerLegsBreak() {
    Blood(1);
    lockedMovement = true;
    crouch = true;
    moveSpeed = crouchSpeed;
    ShowCrouchIcons(true);
    SetPosture(true);
    if (AudioSource* source = AS.get(); source && legBreakSound) source->PlayOneShot(legBreakSound);
    StartRoutine(WaitLegsFix(), "WaitLegsFix");
}

Routine PlayerController::WaitLegsFix() {
    co_await WaitSeconds{legsFixTime};
    lockedMovement = false;
    Blood(0);
}

// --- hiding and catching -----------------------------------------------------------------------

void PlayerController::Hide(int state) {
    if (state == 1) {
        StopAllRoutines();  // a legs fix still waiting ends without its last step
        Show(imageExitHidePlace, true);
        lockedMovement = true;
        crouch = true;
        SetPosture(true);
        return;
    }
    Show(imageExitHidePlace, false);
    lockedMovement = false;
    crouch = false;
    moveSpeed = walkSpeed;
    SetPosture(false);
    ShowCrouchIcons(false);
}

void PlayerController::CatchPlayer(int state, const std::string& cameraClip) {
    switch (state) {
        case 1:
            StopAllRoutines();
            DropHeld();
            HideControls();
            locked = true;
            SetPosture(false);
            crouch = false;
            moveSpeed = walkSpeed;
            ShowCrouchIcons(false);
            break;
        case 2:
            PlayCamera(cameraHitAnimName);
            KillWait(2);  // the kill wait of 3 s
            break;
        case 3:
            // The hiding place names this clip: a wrong name is reported.
            if (Animation* anim = cameraAnimation.get()) anim->Play(cameraClip);
            DropHeld();
            HideControls();
            locked = true;
            crouch = false;
            moveSpeed = walkSpeed;
            ShowCrouchIcons(false);
            KillWait(3);  // the kill wait of 4 s
            break;
        case 4:
            Blood(0);
            break;
        default:
            break;
    }
}

// --- sound -------------------------------------------------------------------------------------

void PlayerController::FootStepPlay() {
    AudioSource* source = AS.get();
    if (!source) return;
    CB_FAIL_COND_MSG(footSteps.size() < 2, log(),
                     "PlayerController: no footstep clips (entry 0 is never played)");
    source->SetVolume(moveSpeed / 6);
    const int index = world().random().Range(1, static_cast<int>(footSteps.size()));
    source->PlayOneShot(footSteps[static_cast<size_t>(index)]);
}

// --- helpers -----------------------------------------------------------------------------------

void PlayerController::SetPosture(bool crouched) {
    // The centre follows the height so that the feet stay where they are even while the
    // posture step does not run (hidden, legs broken).
    if (CharacterController* cc = characterController.get()) {
        cc->height = crouched ? crouchHeight : normalHeight;
        cc->center = {0, -(normalHeight - cc->height) * 0.5f, 0};
    }
    if (SceneObject* cam = cameraTransform.get())
        cam->SetLocalPosition({0, crouched ? cameraCrouchOffset : cameraNormalOffset, 0});
}

void PlayerController::ShowCrouchIcons(bool crouched) {
    Show(imageStand, !crouched);
    Show(imageCrouch, crouched);
}

void PlayerController::PlayCamera(const std::string& clip) {
    if (Animation* anim = cameraAnimation.get(); anim && anim->HasClip(clip)) anim->Play(clip);
}

void PlayerController::Blood(int state) {
    if (GameControll* control = gameControll.get()) control->ScreenBlood(state);
}

void PlayerController::KillWait(int fadeState) {
    if (GameControll* control = gameControll.get()) {
        control->ScreenFade(fadeState);
        return;
    }
    // A story level has no lives: its level manager fails the level after the same wait.
    if (HorrorGameManager* manager = HorrorGameManager::Instance.get())
        manager->PlayerCaught(fadeState == 2 ? GameControll::kKillWaitOpen : GameControll::kKillWaitBed);
}

void PlayerController::HideControls() {
    // The kit's game control holds the level's control set (its respawn shows it again); a
    // story level's manager holds it otherwise, hidden until the level is played again.
    if (GameControll* control = gameControll.get()) {
        Show(control->gameControllPanel, false);
        return;
    }
    if (HorrorGameManager* manager = HorrorGameManager::Instance.get()) manager->HideControlsForCatch();
}

void PlayerController::DropHeld() {
    // The game control owns the held-item inventory; without one the player's own drops.
    GameControll* control = gameControll.get();
    Inventory* hand = control && control->inventory ? control->inventory.get() : inventory.get();
    if (hand) hand->DropItem();
}

}  // namespace cb
