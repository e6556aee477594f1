#include "dig/police_activation.h"

#include <cmath>
#include <string>

#include "dig/game_manager.h"
#include "foundation/remote_configuration_setting.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/physics/collider.h"
#include "platform/ui/widgets.h"

namespace cb {

Ref<PoliceActivation> PoliceActivation::instance;

void PoliceActivation::Awake() {
    // Runs while the game manager still keeps the countdown disabled (first run), so the
    // rewarded AddTime and the officer's PoliceBackNow always find it.
    instance = this;
    policebacktime = CountdownLength();
}

float PoliceActivation::CountdownLength() const {
    if (!world().device().internetReachable()) return kOfflineSeconds;
    if (auto* remote = RemoteConfigurationSetting::instance.get()) return remote->policemintset;
    // No holder in this world (a bare dig scene): nothing can supply a remote length.
    return kOfflineSeconds;
}

GameManager* PoliceActivation::Manager() const {
    if (auto* gm = gameObject().GetComponent<GameManager>()) return gm;
    return GameManager::instance.get();
}

void PoliceActivation::Update() {
    if (policebacktime >= 0.f && !OnceActive)
        policebacktime -= time().deltaTime;
    else
        OnceActive = true;

    if (policebacktime <= kWarnSeconds && !nowwarn) {
        nowwarn = true;
        if (auto* w = warning.get()) w->SetActive(true);
    }

    // OnceActive is set only on the frame after the counter went below 0: the officer is sent
    // then, one frame after the counter ran out.
    if (policebacktime <= 0.f && OnceActive && !stop) {
        stop = true;
        if (GameManager* gm = Manager()) {
            if (auto* police = gm->policeMan.get()) police->SetActive(true);
            gm->Activepolice = true;
            if (auto* door = gm->knockdoor.get())
                if (auto* knock = door->GetComponent<BoxCollider>()) knock->SetEnabled(false);
            if (auto* timer = gm->policetimer.get()) timer->SetActive(false);
        }
    }

    if (auto* label = Adtimer.get()) label->text = std::to_string(std::lround(policebacktime));
}

void PoliceActivation::AddTime() { policebacktime += kAddSeconds; }

void PoliceActivation::PoliceBackNow() {
    policebacktime = CountdownLength();
    nowwarn = false;
    OnceActive = false;
    stop = false;
    if (GameManager* gm = Manager())
        if (auto* timer = gm->policetimer.get()) timer->SetActive(true);
}

}  // namespace cb
