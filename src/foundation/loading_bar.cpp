#include "foundation/loading_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene.h"

namespace cb {

float GrowBar(float bar, float step) {
    // min before max: a step that is not a number fills the bar instead of poisoning it.
    return std::max(0.f, std::min(1.f, bar + step));
}

std::string PercentText(float bar, int size) {
    return "<size=" + std::to_string(size) + ">" + std::to_string(std::lround(bar * 100.f)) +
           "%</size>";
}

bool ReadyToActivate(float loadProgress, float bar) {
    return loadProgress >= kActivationProgress && bar == 1.f;
}

void AllowActivationWhenFull(AsyncOperation& load, float bar) {
    if (ReadyToActivate(load.progress(), bar)) load.SetAllowSceneActivation(true);
}

}  // namespace cb
