/*
 * Reacts to cut-scene callbacks by switching scene objects and driving the shared level manager.
 * Enabling may turn the player, DropEvent schedules AgainGame, and PunishFinished ends the level
 * through Success_Call.
 */
#include "horror/red_face_demo.h"

#include "foundation/scene_refs.h"
#include "horror/horror_game_manager.h"
#include "platform/anim/animation.h"
#include "platform/core/error.h"

namespace cb {

void RedFaceDemo::OnEnable() {
    HorrorGameManager* manager = HorrorGameManager::Instance.get();
    if (!manager || manager->CurrentLevel != kTurnLevel) return;
    if (SceneObject* player = manager->Myplayer.get()) {
        const float z = player->rotation().z;
        player->SetRotation(Quat::Euler(z, 180, z) * player->rotation());
    }
}

void RedFaceDemo::DropEvent() {
    Show(HandBox, false);
    Show(Nexttarget, true);
    if (HorrorGameManager* manager = HorrorGameManager::Instance.get()) manager->ShowControls(true);
    // The delayed call names AgainGame by string, so a rename has to change this text too.
    Invoke("AgainGame", kAgainSeconds);
}

void RedFaceDemo::AgainGame() {
    HorrorGameManager* manager = HorrorGameManager::Instance.get();
    if (!manager) return;
    if (Animation* fade = manager->fadeScreen.get()) fade->Play(manager->fadeOutAnimName);
    manager->ShowControls(true);
}

void RedFaceDemo::PunishFinished() {
    HorrorGameManager* manager = HorrorGameManager::Instance.get();
    // The other callbacks skip a missing manager quietly; here it is reported, because the level
    // could not be completed.
    CB_FAIL_COND_MSG(!manager, log(), "RedFaceDemo: no level manager to complete the level");
    manager->ShowControls(true);
    manager->Success_Call();
}

}  // namespace cb
