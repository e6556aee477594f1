#pragma once
// HidePlace: a bed or a chest the player hides in. Inside, the player is crouched, cannot
// move, and looks around only within the place's limits; the "Unhide" button leaves. The
// stalker reads the place's type and enemy fields to check it and catch a player inside.
//
// For the level builder: on the bed or chest object, with a collider the interaction ray hits
// and the interaction tag, and an InteractCallEvent whose event calls this place's "Interact".
// Set `enterPlace` (where the player's body is put, position and rotation), `outPlace` (where
// it is put on leaving), `enemyPosition`, `enemyAnimationState`, `cameraAnimationName`, the
// look limits (`clampCameraX`: yaw relative to the yaw of `enterPlace`; `clampCameraY`:
// pitch) and, if wanted, the sounds and the place's own clips. `player` is found: the
// object tagged "Player".

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"

namespace cb {

class Animation;
class PlayerController;

enum class HidePlaceType { bed = 0, chest = 1 };

class HidePlace : public GameBehaviour {
    CB_BEHAVIOUR(HidePlace)
    CB_OPS(HidePlace, Interact, ExitHidePlace)

public:
    // --- what the stalker reads --------------------------------------------------------------
    HidePlaceType hidePlaceType = HidePlaceType::bed;  // how a player found inside is caught
    Ref<SceneObject> enemyPosition;  // where the enemy stands to check the place
    int enemyAnimationState = 0;     // the enemy's "HitID" for a catch here
    std::string cameraAnimationName; // the player's camera clip for a catch here

    // --- where the player goes ---------------------------------------------------------------
    Ref<SceneObject> enterPlace;  // position and rotation of the hidden body
    Ref<SceneObject> outPlace;    // position and rotation on leaving
    Vec2 clampCameraX{-60, 60};   // yaw limits relative to enterPlace's yaw, degrees
    Vec2 clampCameraY{-30, 30};   // pitch limits, degrees

    // --- sound and clips (each may be unset) -------------------------------------------------
    AudioClip hideSound;
    AudioClip unhideSound;
    Ref<Animation> hidePlaceAnimation;
    std::string hidePlaceHideAnimationName;
    std::string hidePlaceUnhideAnimationName;

    // --- found when created ------------------------------------------------------------------
    Ref<PlayerController> player;  // the object tagged "Player"

    // --- operations --------------------------------------------------------------------------
    // The player hides here; a stalker that sees him at that moment is sent to check it
    // (Enemy::SendHidePlace).
    void Interact();
    // The player leaves (the "Unhide" button). Refused with a warning when the player is not
    // hiding here.
    void ExitHidePlace();

    void Awake() override;

private:
    [[nodiscard]] float EnterYaw() const;
    void PlayOwnClip(const std::string& clip);
};

}  // namespace cb
