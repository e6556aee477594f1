#pragma once
// The spin wheel window of the rewards hub. A spin picks its slot up front, then turns the
// wheel 10 to 14 whole turns plus the slot's angle along an easing curve for a random 5 to
// 9 s; the needle flips up and ticks each time a peg of the wheel enters its volume. When the
// wheel stops the window shows the slot's reward for 3.3 s, pays its count as cash
// ("GameScore") and closes.
//
// Angles are degrees about the screen axis (the objects' local z), counter-clockwise; the
// wheel turns towards negative angles, so it rests with slot i at -(i x 360 / n) mod 360.

#include <vector>

#include "menus/reward_item.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/ui/widgets.h"

namespace cb {

// An easing curve over normalised time: Hermite segments between keys (time, value, tangents
// in value per unit time), held flat outside the first and last key.
struct EaseCurve {
    struct Key {
        float time = 0;
        float value = 0;
        float inTangent = 0;
        float outTangent = 0;
    };
    std::vector<Key> keys;

    [[nodiscard]] float Evaluate(float t) const;
    // 1 - (1 - t)^3: fast at first, settling gently; reaches 1 at t = 1.
    [[nodiscard]] static EaseCurve EaseOutCubic();
};

// One label of the wheel.
class RewardItemComponent : public GameBehaviour {
    CB_BEHAVIOUR(RewardItemComponent)
public:
    Ref<Image> Icon;
    Ref<Text> CountText;

    void SetData(const RewardItem& reward);
};

// The needle's trigger volume over the wheel's pegs: a window of `halfWidth` degrees either
// side of `needleAngle` (as seen from the wheel's centre). While enabled it tells the needle
// of every peg that enters the window, including one that passes right through it within a
// frame, so a fast wheel ticks once per peg.
class NeedleVolume : public GameBehaviour {
    CB_BEHAVIOUR(NeedleVolume)
public:
    // --- scene references ------------------------------------------------------------------------
    Ref<SceneObject> Wheel;
    std::vector<Ref<SceneObject>> pegs;  // children of the wheel; their angle is their position's

    // --- tuning ----------------------------------------------------------------------------------
    float needleAngle = 90;  // degrees, 90 = straight up
    float halfWidth = 4;     // degrees [Limit: > 0, < 180]

    void OnEnable() override;
    void LateUpdate() override;

private:
    std::vector<char> inside_;  // per peg: in the window at the last check
    float last_wheel_angle_ = 0;
};

class Needle : public GameBehaviour {
    CB_BEHAVIOUR(Needle)
    CB_OPS(Needle, _StartRotation, _Return)
public:
    // --- scene references ------------------------------------------------------------------------
    Ref<SceneObject> rectTransform;  // the rotating rectangle; this object when unset

    // --- state -----------------------------------------------------------------------------------
    Ref<SceneObject> _lastCollider;  // the peg that struck it last
    bool _rotationStarted = false;
    bool _returnStarted = false;

    // --- tuning ----------------------------------------------------------------------------------
    float _upAngle = 45;
    float _downAngle = 0;

    // A peg's volume entered the needle's; the same peg again does nothing.
    void OnTriggerEnter2D(SceneObject& peg);
    void _StartRotation();
    void _Return() { _returnStarted = true; }
    void LateUpdate() override;

    [[nodiscard]] float angle() const;  // the rectangle's local angle, -180..180
};

class SpinWheelController : public GameBehaviour {
    CB_BEHAVIOUR(SpinWheelController)
    CB_OPS(SpinWheelController, Init, ApplyValues, TurnWheel, SpinFromRewarded, SettleWheel,
           ShowResult, OnTriggerNeedle, HideResult, Close)
public:
    // The controller created last; null while none is live.
    static Ref<SpinWheelController> ins;

    static constexpr int kMinTurns = 10;
    static constexpr int kMaxTurns = 14;
    static constexpr float kMinSeconds = 5;
    static constexpr float kMaxSeconds = 9;
    static constexpr float kResultSeconds = 3.3f;  // scaled

    // --- content ---------------------------------------------------------------------------------
    std::vector<RewardItem> rewards;  // slot i shows reward i
    std::vector<Ref<RewardItemComponent>> rewardItemComponents;
    EaseCurve Curve = EaseCurve::EaseOutCubic();  // must reach 1

    // --- scene references ------------------------------------------------------------------------
    Ref<SceneObject> Wheel;
    Ref<NeedleVolume> SpinWheelArrowCollider;  // enabled only while a spin runs
    Ref<SceneObject> ResultPanel;  // may carry an Animator with a state "clip"
    Ref<Image> ResultIcon;
    Ref<Text> ResultCount;

    // --- state -----------------------------------------------------------------------------------
    bool _isStarted = false;
    float _startAngle = 0;
    float _endAngle = 0;
    int _randomRewardIndex = 0;
    float _currentRotationTime = 0;
    float _maxRotationTime = 0;

    void Awake() override;
    // Closing the window ends the result display early; the result goes with the window.
    void OnDisable() override { HideResult(); }
    void Update() override;

    // --- operations ------------------------------------------------------------------------------
    void Init() { ApplyValues(); }
    void ApplyValues();
    // Starts a spin on a random slot; ignored while one runs or when the wheel has no slot.
    void TurnWheel();
    void SpinFromRewarded() { TurnWheel(); }
    // The spin TurnWheel starts once it has drawn its slot, turns and seconds.
    void StartSpin(int slot, int turns, float seconds);
    void SettleWheel();
    void ShowResult(int resultIndex);
    void OnTriggerNeedle();
    void HideResult();
    void Close();

    // Where a spin to `slot` of `slots` ends: -(slot x 360 / slots) - turns x 360, the division
    // in integers.
    [[nodiscard]] static float EndAngle(int slot, int slots, int turns);

private:
    Routine ResultDisplay(int resultIndex);
};

}  // namespace cb
