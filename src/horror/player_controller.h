#pragma once
// PlayerController: the horror player. A capsule character controller carries the body, a
// camera child gives the view. It walks with "Horizontal"/"Vertical" (the on-screen joystick),
// looks with "Mouse X"/"Mouse Y" (look deltas of the touch pad), crouches with "Crouch" (lower,
// slower, heard at half the distance), drops the held item with "Drop", leaves a hiding place
// with "Unhide", breaks its legs on landing after a fall of -7 m/s or faster (forced crouch for
// `legsFixTime`), and is caught by the stalker through CatchPlayer 1 to 4.
//
// For the level builder: one object tagged "Player" with a CharacterController, an
// AudioSource, an Inventory and this behaviour; a child camera (`cameraTransform`) with a
// legacy Animation holding the idle, walk and hit clips (`cameraAnimation`). Set the speeds,
// the two capsule heights and camera offsets (crouchHeight >= 2 x the controller's radius;
// normalHeight below 3, or the player can never stand up again: the free height with nothing
// above is 3), `obstacleLayers` (the ceilings; not the player's own layer), `legsFixTime`, the
// crouch button's two images and the "Unhide" button's image (each shown and hidden by its
// object's active flag; leave the images themselves enabled), `footSteps` (entry 0 is never
// played) and `legBreakSound`. `gameControll` is the level's game control (its inventory
// drops the held item; it plays the blood overlay and the kill wait); where it is unset (the
// story levels) the player's own inventory drops, there is no blood, and a catch fails the
// level through the level manager (HorrorGameManager::PlayerCaught). The game control sets
// `mouseSensetivity` from "Sensitivity" and clears `locked` at the respawn.

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"

namespace cb {

class Animation;
class AudioSource;
class CharacterController;
class GameControll;
class HidePlace;
class Image;
class Inventory;

class PlayerController : public GameBehaviour {
    CB_BEHAVIOUR(PlayerController)
    CB_OP_TABLE(PlayerController, CB_OP(Hide), CB_OP_AS("CatchPlayer", CatchPlayerStep),
                CB_OP(FootStepPlay), CB_OP(SetCrouch), CB_OP(PlayerLegsBreak), CB_OP(HidePlaceExit))

public:
    // --- scene references --------------------------------------------------------------------
    Ref<GameControll> gameControll;  // the level's game control; may be unset
    Ref<Inventory> inventory;         // the own object's, taken when created

    // --- tuning ------------------------------------------------------------------------------
    float walkSpeed = 3;    // m/s standing
    float crouchSpeed = 1.5f;  // m/s crouching

    // --- state -------------------------------------------------------------------------------
    bool locked = false;          // no look, no movement (level start, a catch)
    bool lockedMovement = false;  // look only (hiding, broken legs)
    bool canBeCatchen = false;    // standing on the ground; refreshed every frame
    Ref<CharacterController> characterController;  // the own object's, taken when created
    float moveSpeed = 0;          // walkSpeed or crouchSpeed
    bool playerMoving = false;    // moved faster than 0.5 m/s in the last movement step
    float mouseSensetivity = 50;  // look speed: degrees per second = look delta x 2 x this

    // --- camera ------------------------------------------------------------------------------
    Ref<SceneObject> cameraTransform;  // the camera, a child of the body
    float clampX = 0;  // accumulated pitch of all look input, degrees (up is positive)
    float clampY = 0;  // accumulated yaw of all look input, degrees; never reset
    Ref<Animation> cameraAnimation;  // legacy clips on the camera
    std::string cameraHitAnimName;   // played at a catch in the open
    std::string cameraIdleAnimName;  // standing still
    std::string cameraMoveAnimName;  // walking bob, at moveSpeed x 0.25
    float lerpSpeed = 10;            // blend rate of capsule and camera height, per second

    // --- posture -----------------------------------------------------------------------------
    float normalHeight = 2;          // capsule height standing, m [Limit: < 3]
    float crouchHeight = 1;          // capsule height crouching, m [Limit: >= 2 x radius]
    float cameraNormalOffset = 0.8f; // camera local height standing, m
    float cameraCrouchOffset = 0.3f; // camera local height crouching, m
    uint32_t obstacleLayers = 1;     // ceilings that keep the player crouched
    bool clampByY = false;           // yaw limits apply (inside a hiding place)
    Vec2 clampXaxis{-90, 90};        // pitch limits of clampX (x lower, y upper), degrees
    Vec2 clampYaxis{};               // yaw limits of clampY while clampByY, degrees
    float legsFixTime = 3;           // seconds of broken legs (scaled)
    bool crouch = false;

    // --- user interface ----------------------------------------------------------------------
    Ref<Image> imageStand;          // crouch button while standing
    Ref<Image> imageCrouch;         // crouch button while crouching
    Ref<Image> imageExitHidePlace;  // the "Unhide" button, shown while hidden

    // --- hiding ------------------------------------------------------------------------------
    Ref<HidePlace> hidePlace;  // the place the player hides in; none in the open

    // --- sound -------------------------------------------------------------------------------
    Ref<AudioSource> AS;              // the own object's, taken when created
    std::vector<AudioClip> footSteps; // entry 0 is never played
    AudioClip legBreakSound;
    bool legBreak = false;            // falling faster than the break speed

    // --- operations --------------------------------------------------------------------------
    // 1 enters the hidden posture (called by HidePlace); any other value leaves it.
    void Hide(int state);
    // The stalker's catch: 1 starts it (drop, lock, stand up), 2 faces it (hit clip, kill
    // wait 3 s), 3 is a catch in a bed (`cameraClip`, kill wait 4 s), 4 fades the blood
    // overlay; other values do nothing. 1 and 3 also hide the on-screen control set (the game
    // control's `gameControllPanel`, or the level manager's `ControlPlayer`) until the respawn.
    void CatchPlayer(int state, const std::string& cameraClip);
    // Plays a footstep drawn from entries 1.. of `footSteps` at volume moveSpeed / 6; called
    // by animation events of the content.
    void FootStepPlay();

    // The frame's steps, in the order Update runs them.
    void CameraRotation();
    // Applies the pitch limits to the accumulated pitch; returns `delta`, or 0 at a limit.
    float ClampXAxis(float delta);
    // Applies the yaw limits (only while clampByY); returns `delta`, or 0 at a limit.
    float ClampYAxis(float delta);
    void HidePlaceExit();
    void Movement();
    void Controll();
    void SetCrouch();
    // The free height above the feet: a sphere cast of the capsule's radius upward, up to
    // 10 m, against obstacleLayers; 3 when nothing is hit.
    [[nodiscard]] float CheckDistance() const;
    void PlayerLegsBreak();
    Routine WaitLegsFix();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void CatchPlayerStep(int state) { CatchPlayer(state, {}); }  // for scripts and events
    void SetPosture(bool crouched);   // capsule height and camera height at once
    void ShowCrouchIcons(bool crouched);
    void PlayCamera(const std::string& clip);
    void Blood(int state);
    void KillWait(int fadeState);
    void DropHeld();
    // Hides the on-screen control set from the catch on (nothing on it serves a caught
    // player); the game control's respawn shows it again, a story level's retry reloads it.
    void HideControls();
};

}  // namespace cb
