#pragma once
// What every loading screen shares: the bar it grows, the percentage it shows and the moment
// it lets a held-back asynchronous load replace the scene. The screens differ only in speed,
// in the widget that draws the bar and in the label's text size.
//
//     bar = GrowBar(bar, time().deltaTime * kRate);
//     SetText(loadingText, PercentText(bar, kPercentTextSize));
//     AllowActivationWhenFull(load, bar);

#include <string>

namespace cb {

class AsyncOperation;

// Where a load that is not yet allowed to activate stops reporting progress.
inline constexpr float kActivationProgress = 0.9f;

// `bar` grown by `step`, kept within 0..1 (a full bar stays full; a NaN step fills it).
[[nodiscard]] float GrowBar(float bar, float step);

// The label of a bar (0..1): its whole percent, rounded half away from zero, in a size tag.
// PercentText(0.5f, 40) is "<size=40>50%</size>".
[[nodiscard]] std::string PercentText(float bar, int size);

// True once the load has come as far as it goes while held back and the bar is full: however
// fast the scene loads, the player watches the bar fill.
[[nodiscard]] bool ReadyToActivate(float loadProgress, float bar);

// Lets `load` replace the scene (at the end of a frame) once ReadyToActivate holds; before
// that it leaves the load held back.
void AllowActivationWhenFull(AsyncOperation& load, float bar);

}  // namespace cb
