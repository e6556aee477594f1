/*
 * Fills a loading bar while the next scene loads in the background. The bar grows with frame time,
 * and the scene is held back until it is full. The app-open and banner calls go to an object
 * looked up by type name and are skipped when it is absent.
 */
#include "menus/horror_loading.h"

#include <algorithm>

#include "foundation/loading_bar.h"
#include "foundation/scene_refs.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {

void Horror_Loading::Awake() {
    md = world().FindBehaviourByTypeName("AdsManager");
    if (intrer) Invoke("showad", kShowAdDelay);
    if (appopen) Invoke("showapopen", kAppOpenDelay);
}

void Horror_Loading::OnEnable() { SetValue(0); }

void Horror_Loading::Start() { StartRoutine(LoadRoutine(), "Load"); }

void Horror_Loading::OnDisable() {
    if (auto* ads = md.get()) ads->CallOp("HideMediumBanner");
}

void Horror_Loading::showapopen() {
    if (auto* ads = md.get()) ads->CallOp("ShowAppOpen");
}

void Horror_Loading::showad() {}

Routine Horror_Loading::LoadRoutine() {
    co_await NextFrame();
    AsyncOperation load = world().LoadSceneAsync(MyScene);
    // Held back before the loop starts; otherwise a fast load could switch scenes before the bar
    // fills.
    load.SetAllowSceneActivation(false);
    while (!load.isDone()) {
        SetValue(GrowBar(value_, time().deltaTime * kRate));
        SetText(loadingText, PercentText(value_, kPercentTextSize));
        AllowActivationWhenFull(load, value_);
        co_await NextFrame();
    }
}

void Horror_Loading::SetValue(float value) {
    value_ = std::clamp(value, 0.f, 1.f);
    if (auto* slider = loadingSlider.get()) slider->SetValue(value_);
}

}  // namespace cb
