/*
 * Fills a bar frame by frame in one of two coroutines, picked by isScene each time the object is
 * enabled. Both share fill_ and advance it through Grow, which also writes the percent text.
 * PanelMode ends by hiding its own object, while SceneMode runs until the load reports done.
 */
#include "menus/loading.h"

#include <algorithm>

#include "foundation/loading_bar.h"
#include "foundation/scene_refs.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {

Loading::Loading() = default;

void Loading::OnEnable() {
    world().SetTimeScale(1);
    SetFill(0);
    if (isScene)
        StartRoutine(SceneMode(), "SceneMode");
    else
        StartRoutine(PanelMode(), "PanelMode");
}

Routine Loading::PanelMode() {
    co_await NextFrame();
    while (true) {
        Grow();
        // The exact comparison works because SetFill clamps any overshoot to exactly 1.
        if (fill_ == 1.f) {
            // Hiding the object ends this routine; the bar starts empty next time anyway.
            gameObject().SetActive(false);
            SetFill(0);
            co_return;
        }
        co_await NextFrame();
    }
}

Routine Loading::SceneMode() {
    co_await NextFrame();
    AsyncOperation load = world().LoadSceneAsync(GameScene);
    load.SetAllowSceneActivation(false);
    while (!load.isDone()) {
        Grow();
        AllowActivationWhenFull(load, fill_);
        co_await NextFrame();
    }
}

void Loading::Grow() {
    // At the default Loading_Time a 0.02 s frame passes a step of 0.02 x 0.1 x 1.2 = 0.0024.
    SetFill(GrowBar(fill_, time().deltaTime * kRate * Loading_Time));
    SetText(loadingText, PercentText(fill_, kPercentTextSize));
}

void Loading::SetFill(float value) {
    fill_ = std::clamp(value, 0.f, 1.f);
    if (auto* bar = SliderBar.get()) bar->SetFillAmount(fill_);
}

}  // namespace cb
