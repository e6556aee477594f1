/*
 * Response_Call is the single entry for a step, whether reached from OnTriggerEnter or by name,
 * and it branches on GetResponse. Some responses finish at once through _Response_End, BoxAnim
 * reaches it after a delay, and DollGet arms NextTarget itself. Conversation and Demo only show
 * their object and hide the controls, without calling _Response_End.
 */
#include "horror/triger_point.h"

#include "foundation/scene_refs.h"
#include "horror/horror_game_manager.h"
#include "platform/anim/animation.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/fx/outline.h"
#include "platform/fx/target_indicator.h"
#include "platform/physics/collider.h"

namespace cb {

Ref<Triger_Point> Triger_Point::instance;

namespace {

constexpr const char kDestTag[] = "Dest";
constexpr const char kBoxOpenClip[] = "Open";

// A component the object lacks is skipped, so a step needs none of the switched ones.
template <class T>
void Switch(SceneObject& o, bool enabled) {
    if (T* c = o.GetComponent<T>()) c->SetEnabled(enabled);
}

}  // namespace

void Triger_Point::OnEnable() { instance = this; }

void Triger_Point::OnTriggerEnter(Collider& other) {
    // Both tags must match: a step not tagged "Dest" ignores the player walking in and waits for a
    // direct Response_Call.
    if (other.object()->tag() != "Player" || gameObject().tag() != kDestTag) return;
    Response_Call();
}

void Triger_Point::Response_Call() {
    HorrorGameManager* manager = HorrorGameManager::Instance.get();
    auto hideControls = [manager] {
        if (manager) Show(manager->ControlPlayer, false);
    };
    switch (GetResponse) {
        case ResponseType::Conversation:
            if (!Dialog) Warn(log(), "Triger_Point \"", gameObject().name(), "\": no Dialog to show");
            Show(Dialog, true);
            hideControls();
            if (offme) gameObject().SetActive(false);
            return;
        case ResponseType::Demo:
            if (!Demo) Warn(log(), "Triger_Point \"", gameObject().name(), "\": no Demo to play");
            // A Demo step goes inactive whatever offme says, unlike Conversation.
            gameObject().SetActive(false);
            Show(Demo, true);
            hideControls();
            return;
        case ResponseType::BoxAnim: {
            // With its collider off, the box cannot be hit for a second use while the delayed end
            // is pending.
            Switch<BoxCollider>(gameObject(), false);
            Switch<TargetIndicator>(gameObject(), false);
            Switch<Outline>(gameObject(), false);
            SceneObject* box = gameObject().GetChild(0);
            Animation* clips = box ? box->GetComponent<Animation>() : nullptr;
            if (clips)
                clips->Play(kBoxOpenClip);
            else
                Warn(log(), "Triger_Point \"", gameObject().name(), "\": no box animation on its first child");
            // The end is found by name, so this string must match the operation listed in CB_OPS.
            // It is scheduled even when the animation is missing, which keeps the story moving.
            Invoke("_Response_End", kBoxOpenSeconds);
            return;
        }
        case ResponseType::DollGet:
            // Neither DollGet path goes through _Response_End, so `last` and offme have no effect
            // on this response.
            if (IsHidePlayer) {
                StartRoutine(GoHidePlayer(), "GoHidePlayer");
                return;
            }
            Show(NextTarget, true);
            gameObject().SetActive(false);
            return;
        case ResponseType::GotToGround:
            if (manager) manager->Active_Forest();
            _Response_End();
            return;
        case ResponseType::GotTorcherRoom:
            if (manager) manager->Active_TorcherRoom();
            _Response_End();
            return;
        // Complete behaves exactly like nothing: the level is won through the `last` flag, not
        // through this value.
        case ResponseType::Complete:
        case ResponseType::nothing:
            _Response_End();
            return;
    }
}

void Triger_Point::_Response_End() {
    // A last step returns before NextTarget and offme are looked at.
    if (last) {
        HorrorGameManager* manager = HorrorGameManager::Instance.get();
        // Without the manager the level cannot be won: say so rather than end silently.
        CB_FAIL_COND_MSG(!manager, log(), "Triger_Point \"", gameObject().name(),
                         "\": the last step has no level manager to complete");
        manager->Success_Call();
        return;
    }
    // With no next step the method stops here, so offme is not applied and the step stays active.
    if (!NextTarget) return;
    NextTarget->SetActive(true);
    if (offme) gameObject().SetActive(false);
}

Routine Triger_Point::GoHidePlayer() {
    if (HorrorGameManager* manager = HorrorGameManager::Instance.get()) manager->EnablePlayer(0);
    co_await WaitSeconds(kHideWaitSeconds);
    Show(NextTarget, true);
    // The step is switched off only after the wait, because the routine doing the waiting runs on
    // it.
    gameObject().SetActive(false);
}

}  // namespace cb
