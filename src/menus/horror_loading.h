#pragma once
// Horror_Loading: the loading screen of horror mode. Before its first frame it loads `MyScene`
// asynchronously and lets it replace the current scene once the load is nearly done (0.9) and
// the bar is full; the bar grows 0.6 per second (full after about 1.7 s). It does not touch
// TimeScale, so its bar stands still while the game is paused.
//
// It can ask the advertising manager (found by type when created; may be absent) for the
// app-open advert shortly after it is created, and hides the medium-rectangle advert when it
// is deactivated.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace cb {

class Slider;
class Text;

class Horror_Loading : public GameBehaviour {
    CB_BEHAVIOUR(Horror_Loading)
    CB_OPS(Horror_Loading, showapopen, showad)
public:
    // --- scene references ----------------------------------------------------------------------
    Ref<Slider> loadingSlider;  // its value is the bar
    Ref<Text> loadingText;      // "<size=45>50%</size>"

    // --- tuning --------------------------------------------------------------------------------
    std::string MyScene;  // the scene to load

    // --- found when created --------------------------------------------------------------------
    Ref<GameBehaviour> md;  // the advertising manager ("AdsManager"); may be absent

    // --- flags (scene content) -----------------------------------------------------------------
    bool appopen = false;  // ask for the app-open advert 0.1 s after creation
    // Schedules showad 0.2 s after creation; no advert is defined for that moment.
    bool intrer = false;

    static constexpr float kRate = 0.3f * 2.f;  // bar per second
    static constexpr int kPercentTextSize = 45;  // loadingText's size tag
    static constexpr float kAppOpenDelay = 0.1f;
    static constexpr float kShowAdDelay = 0.2f;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

    // --- operations (delayed-call targets) -----------------------------------------------------
    void showapopen();
    void showad();

    // The bar as it stands, 0..1.
    [[nodiscard]] float progress() const { return value_; }

private:
    Routine LoadRoutine();
    void SetValue(float value);
    float value_ = 0;
};

}  // namespace cb
