#include "menus/loading.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

constexpr float kActivationProgress = 0.9f;  // where a held-back load stops reporting

std::string PercentText(float fill) {
    return "<size=40>" + std::to_string(std::lround(fill * 100.f)) + "%</size>";
}

}  // namespace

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
        if (load.progress() >= kActivationProgress && fill_ == 1.f)
            load.SetAllowSceneActivation(true);
        co_await NextFrame();
    }
}

void Loading::Grow() {
    SetFill(std::min(1.f, fill_ + time().deltaTime * kRate * Loading_Time));
    if (auto* label = loadingText.get()) label->text = PercentText(fill_);
}

void Loading::SetFill(float value) {
    fill_ = std::clamp(value, 0.f, 1.f);
    if (auto* bar = SliderBar.get()) bar->SetFillAmount(fill_);
}

}  // namespace cb
