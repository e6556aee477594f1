#pragma once
// Loading: the loading bar of dig mode and its menu, with two modes.
//   Scene mode (`isScene`): loads `GameScene` asynchronously and lets it replace the current
//   scene only once the load is nearly done (0.9) and the bar is full.
//   Panel mode: an overlay that fills its bar and then hides itself; the main menu uses its
//   own overlay this way when it opens the settings, the exit or the level panel.
// The bar grows by frame time x 0.1 x `Loading_Time` (0.12 per second by default, so about
// 8.3 s), however fast the scene loads. Activating the object sets TimeScale to 1, so a paused
// game does not freeze the bar, and restarts from an empty bar.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace cb {

class Image;
class Text;

class Loading : public GameBehaviour {
    CB_BEHAVIOUR(Loading)
public:
    // --- scene references ----------------------------------------------------------------------
    Ref<Text> loadingText;     // "<size=40>50%</size>"
    Ref<Image> SliderBar;      // its fill amount is the bar
    Ref<SceneObject> loading;  // set by the content; the bar does not use it

    // --- tuning --------------------------------------------------------------------------------
    std::string GameScene;      // scene mode: the scene to load
    float Loading_Time = 1.2f;  // speed factor of the bar
    // true: scene mode; false: panel mode. The main menu switches its own overlay to panel
    // mode when the menu is created; a loading screen of its own keeps the scene mode.
    bool isScene = true;

    static constexpr float kRate = 0.1f;  // bar per second at Loading_Time 1
    static constexpr int kPercentTextSize = 40;  // loadingText's size tag

    Loading();
    void OnEnable() override;

    // The bar as it stands, 0..1.
    [[nodiscard]] float fill() const { return fill_; }

private:
    Routine PanelMode();
    Routine SceneMode();
    void Grow();  // one frame's growth, shown on the bar and in the text
    void SetFill(float value);
    float fill_ = 0;
};

}  // namespace cb
