/*
 * Puts the player into a hiding place and takes him out again. Interact records this place on the
 * player, moves the body to enterPlace and narrows the look limits; ExitHidePlace reverses that
 * and accepts only a player whose recorded place is this one. The player is found by tag in Awake,
 * so both operations refuse to run when that search failed.
 */
#include "horror/hide_place.h"

#include "foundation/scene_refs.h"
#include "horror/enemy.h"
#include "horror/player_controller.h"
#include "platform/anim/animation.h"
#include "platform/core/error.h"
#include "platform/core/world.h"

namespace cb {

void HidePlace::Awake() {
    if (SceneObject* p = world().FindWithTag("Player")) player = p->GetComponent<PlayerController>();
    if (!player) Warn(log(), "HidePlace \"", gameObject().name(), "\": no PlayerController tagged \"Player\"");
}

float HidePlace::EnterYaw() const {
    const SceneObject* enter = enterPlace.get();
    return enter ? enter->eulerAngles().y : 0.f;
}

void HidePlace::Interact() {
    PlayerController* p = player.get();
    CB_FAIL_COND_MSG(!p, log(), "HidePlace \"", gameObject().name(), "\": no player to hide");
    // Checked before anything on the player changes, so a refused call does not leave him half
    // hidden.
    CB_FAIL_COND_MSG(!enterPlace, log(), "HidePlace \"", gameObject().name(), "\": no enterPlace");
    p->hidePlace = this;
    p->Hide(1);
    SceneObject& body = p->gameObject();
    body.SetPosition(enterPlace->position());
    body.SetRotation(enterPlace->rotation());
    // The accumulated look is left as it is: on the next frame the body's yaw snaps to the
    // nearer end of the new range when the accumulator lies outside it.
    const float yaw0 = EnterYaw();
    p->clampByY = true;
    // The limits are relative to the yaw of enterPlace: with a yaw of 90 and the default -60 to
    // 60, the player can look from 30 to 150.
    p->clampYaxis = {yaw0 + clampCameraX.x, yaw0 + clampCameraX.y};
    // Pitch turns about the x axis, which is why clampCameraY goes into clampXaxis.
    p->clampXaxis = clampCameraY;
    PlayOwnClip(hidePlaceHideAnimationName);
    PlayAt(world(), hideSound, gameObject().position());
    // A stalker that watched him climb in goes to check this place.
    for (Enemy* enemy : world().FindObjectsOfType<Enemy>())
        if (enemy->seePlayer && enemy->player.get() == p) enemy->SendHidePlace();
}

void HidePlace::ExitHidePlace() {
    PlayerController* p = player.get();
    CB_FAIL_COND_MSG(!p || p->hidePlace.get() != this, log(), "HidePlace \"", gameObject().name(),
                     "\": the player is not hiding here");
    SceneObject& body = p->gameObject();
    if (SceneObject* out = outPlace.get()) {
        body.SetPosition(out->position());
        body.SetRotation(out->rotation());
    } else {
        Warn(log(), "HidePlace \"", gameObject().name(), "\": no outPlace; the player stays put");
    }
    const float yaw0 = EnterYaw();
    p->clampXaxis = {-90, 90};
    p->clampYaxis = {yaw0, yaw0};
    p->clampByY = false;
    // From here on a second ExitHidePlace is refused, since the player no longer points at this
    // place.
    p->hidePlace.reset();
    p->Hide(0);
    PlayOwnClip(hidePlaceUnhideAnimationName);
    PlayAt(world(), unhideSound, gameObject().position());
}

void HidePlace::PlayOwnClip(const std::string& clip) {
    if (Animation* anim = hidePlaceAnimation.get()) anim->Play(clip);
}

}  // namespace cb
