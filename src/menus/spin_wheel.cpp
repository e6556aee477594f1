/*
 * Turns a prize wheel to a slot chosen before it moves, then pays that slot's count as cash.
 * TurnWheel draws the slot, turns and duration, StartSpin fixes the start and end angles, and
 * Update eases between them until ResultDisplay pays, waits and closes the window. Meanwhile
 * NeedleVolume works out from angles which pegs pass the needle, and Needle swings and asks the
 * controller for a tick. The _isStarted flag ties this together: while it is set a second spin is
 * refused, and without it no tick sounds.
 */
#include "menus/spin_wheel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/scene_refs.h"
#include "foundation/wallet.h"
#include "menus/daily_rewards.h"
#include "menus/quests.h"
#include "menus/sound_controller.h"
#include "platform/core/error.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"

namespace cb {

namespace {

// An angle in degrees brought into -180..180.
float Wrap180(float a) {
    a = std::fmod(a + 180.f, 360.f);
    // fmod keeps the sign of its input, so negative remainders are lifted by a turn. For -190 the
    // remainder is -10, which becomes 350 and then 170. An input of exactly 180 comes out as -180.
    if (a < 0) a += 360.f;
    return a - 180.f;
}

float LocalAngle(const SceneObject& o) { return o.localEulerAngles().z; }

}  // namespace

// --- EaseCurve -----------------------------------------------------------------------------------

float EaseCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The returns above leave t strictly between the first and last key times, so the search stops
    // at a valid index and keys[i - 1] exists.
    size_t i = 1;
    while (keys[i].time < t) ++i;
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    const float s = (t - a.time) / span;
    const float s2 = s * s, s3 = s2 * s;
    // Cubic Hermite interpolation between the two keys. The tangents are slopes per unit of curve
    // time while s runs from 0 to 1, so they are scaled by span.
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * span * a.outTangent +
           (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * span * b.inTangent;
}

// With slope 3 at the start and 0 at the end, the Hermite formula reduces to 1 - (1 - t)^3.
// Halfway through the time the value is already 0.875, so the wheel starts fast and slows to a
// stop.
EaseCurve EaseCurve::EaseOutCubic() {
    return {{{.time = 0, .value = 0, .inTangent = 3, .outTangent = 3},
             {.time = 1, .value = 1, .inTangent = 0, .outTangent = 0}}};
}

// --- RewardItemComponent ---------------------------------------------------------------------------

void RewardItemComponent::SetData(const RewardItem& reward) {
    if (Image* icon = Icon.get()) icon->sprite = reward.icon;
    SetText(CountText, std::to_string(reward.count));
}

// --- NeedleVolume ---------------------------------------------------------------------------------

void NeedleVolume::OnEnable() {
    // Taking the wheel's angle now keeps movement made while disabled out of the first delta. With
    // the flags cleared, a peg already resting at the needle counts as entering on the next
    // update.
    inside_.assign(pegs.size(), 0);
    if (SceneObject* wheel = Wheel.get()) last_wheel_angle_ = LocalAngle(*wheel);
}

void NeedleVolume::LateUpdate() {
    SceneObject* wheel = Wheel.get();
    if (!wheel) return;
    Needle* needle = gameObject().GetComponentInParent<Needle>();
    const float wheelAngle = LocalAngle(*wheel);
    // The wheel turns far less than half a turn a frame, so the shorter way is the way it went.
    const float delta = Wrap180(wheelAngle - last_wheel_angle_);
    last_wheel_angle_ = wheelAngle;
    if (inside_.size() != pegs.size()) inside_.assign(pegs.size(), 0);
    for (size_t i = 0; i < pegs.size(); ++i) {
        SceneObject* peg = pegs[i].get();
        if (!peg) continue;
        const Vec3 p = peg->localPosition();
        // The position is local to the wheel, so this angle ignores the wheel's turn, which the
        // next step adds. The factor converts radians to degrees.
        const float pegAngle = std::atan2(p.y, p.x) * 57.29578f;
        // Zero means the peg is exactly at the needle: a peg at 90 on a wheel turned by -30 meets
        // a needle at 60.
        const float now = Wrap180(pegAngle + wheelAngle - needleAngle);
        const float before = now - delta;  // unwrapped: may lie outside -180..180
        // The whole sweep of the frame is tested, not just its end, so a fast peg is not missed.
        // With halfWidth 2, now -5 and delta -12, before is 7; the peg ends outside the needle but
        // the range -5 to 7 crosses it.
        const float lo = std::min(before, now), hi = std::max(before, now);
        bool touched = false;
        // The value of before can lie anywhere from -360 to 360, and the needle's place repeats
        // every full turn, so all three of its positions in that range are tested.
        for (float centre : {-360.f, 0.f, 360.f})
            touched = touched || (hi >= centre - halfWidth && lo <= centre + halfWidth);
        const bool entered = touched && !inside_[i];
        // This records where the peg ended, not whether it was touched. A peg resting at the
        // needle does not fire each frame, while one that swept past is ready to enter again.
        inside_[i] = std::fabs(now) <= halfWidth;
        if (entered && needle) needle->OnTriggerEnter2D(*peg);
    }
}

// --- Needle -------------------------------------------------------------------------------------

void Needle::OnTriggerEnter2D(SceneObject& peg) {
    // The same peg twice in a row is ignored, so one rocking at the needle gives a single swing
    // until a different peg arrives.
    if (_lastCollider.get() == &peg) return;
    _StartRotation();
    _lastCollider = &peg;
}

void Needle::_StartRotation() {
    _rotationStarted = true;
    // Cancelling the return lets a new peg push the needle up again while it is still falling.
    _returnStarted = false;
    if (auto* wheel = gameObject().GetComponentInParent<SpinWheelController>())
        wheel->OnTriggerNeedle();
}

float Needle::angle() const {
    const SceneObject* rect = rectTransform.get();
    return Wrap180(LocalAngle(rect ? *rect : gameObject()));
}

void Needle::LateUpdate() {
    const float dt = time().deltaTime;
    const float a = angle();
    float next = a;
    // The return is tested first because _rotationStarted stays set until the needle is back down.
    // Clamp01 keeps a long frame from overshooting: a dt of 0.5 gives a factor of 2, held at 1.
    if (_returnStarted) {
        next = a + (_downAngle - a) * Clamp01(dt * 4);
        // Each step covers a fraction of the remaining distance, so without this snap within 5
        // degrees the needle would creep towards its stop. The equality tests below also rely on
        // the exact value. The rules assume that _upAngle is greater than _downAngle.
        if (next <= _downAngle + 5) next = _downAngle;
    } else if (_rotationStarted) {
        next = a + (_upAngle - a) * Clamp01(dt * 6);
        if (next >= _upAngle - 5) next = _upAngle;
    }
    if (_returnStarted || _rotationStarted) {
        SceneObject* rect = rectTransform.get();
        (rect ? *rect : gameObject()).SetLocalEulerAngles({0, 0, next});
    }
    if (next == _upAngle) {
        _returnStarted = true;
    } else if (next == _downAngle) {
        _rotationStarted = false;
        _returnStarted = false;
    }
}

// --- SpinWheelController ----------------------------------------------------------------------------

Ref<SpinWheelController> SpinWheelController::ins;

void SpinWheelController::Awake() {
    ins = this;
    HideResult();
}

void SpinWheelController::ApplyValues() {
    // The shorter list sets the limit; labels beyond the rewards keep what they showed.
    for (size_t i = 0; i < rewards.size() && i < rewardItemComponents.size(); ++i)
        if (RewardItemComponent* label = rewardItemComponents[i].get()) label->SetData(rewards[i]);
}

// Negative because the wheel turns towards lower angles. Slot 3 of 8 with 4 turns gives -135 -
// 1440 = -1575. The division is in whole degrees and slots must not be 0, which both callers'
// checks ensure.
float SpinWheelController::EndAngle(int slot, int slots, int turns) {
    return static_cast<float>(-(slot * 360 / slots) - turns * 360);
}

void SpinWheelController::TurnWheel() {
    if (_isStarted) return;
    const int slots = static_cast<int>(rewards.size());
    CB_FAIL_COND_MSG(slots == 0, log(), "SpinWheelController: the wheel has no rewards to spin for");
    Random& random = world().random();
    const int slot = random.Range(0, slots);
    // The upper end of the integer range is left out, so the + 1 lets kMaxTurns come up; the slot
    // draw above relies on the same rule to stay below slots.
    const int turns = random.Range(kMinTurns, kMaxTurns + 1);
    const float seconds = random.Range(kMinSeconds, kMaxSeconds);
    StartSpin(slot, turns, seconds);
}

void SpinWheelController::StartSpin(int slot, int turns, float seconds) {
    if (_isStarted) return;
    const int slots = static_cast<int>(rewards.size());
    CB_FAIL_COND_MSG(slot < 0 || slot >= slots, log(), "SpinWheelController: no slot ", slot,
                     " on a wheel of ", slots);
    CB_FAIL_COND_MSG(!Wheel, log(), "SpinWheelController: no wheel to turn");
    // SettleWheel switches this component off after a spin. Enabling it again makes it take the
    // wheel's present angle and forget old peg contacts.
    if (NeedleVolume* volume = SpinWheelArrowCollider.get()) {
        volume->gameObject().SetActive(true);
        volume->SetEnabled(true);
    }
    _isStarted = true;
    _startAngle = LocalAngle(*Wheel);
    _randomRewardIndex = slot;
    // The end angle is absolute, so the wheel lands on the slot wherever it stood before.
    _endAngle = EndAngle(slot, slots, turns);
    _currentRotationTime = 0;
    // The lower limit keeps Update from dividing by zero when the duration is zero or negative.
    _maxRotationTime = std::max(seconds, 0.01f);
}

void SpinWheelController::Update() {
    if (world().input().GetKeyDown("Space")) TurnWheel();
    if (!_isStarted) return;
    SceneObject* wheel = Wheel.get();
    if (!wheel) {
        // A wheel that disappears mid-spin ends the spin without a result and frees the flag for
        // another.
        _isStarted = false;
        return;
    }
    const float t = Clamp01(Curve.Evaluate(_currentRotationTime / _maxRotationTime));
    // At the curve's end the wheel stands exactly on the end angle (start + (end - start)
    // need not round back to it).
    const float angle = t >= 1 ? _endAngle : _startAngle + (_endAngle - _startAngle) * t;
    wheel->SetLocalEulerAngles({0, 0, angle});
    // Arrival is judged by angle rather than by time, so it depends on the exact end value
    // assigned above; a rounding error just above it would keep the spin running.
    if (angle <= _endAngle) {
        _isStarted = false;
        SettleWheel();
    }
    _currentRotationTime += time().deltaTime;
}

void SpinWheelController::SettleWheel() {
    if (NeedleVolume* volume = SpinWheelArrowCollider.get()) volume->SetEnabled(false);
    ShowResult(_randomRewardIndex);
}

void SpinWheelController::ShowResult(int resultIndex) {
    StartRoutine(ResultDisplay(resultIndex), "ResultDisplay");
    if (SoundController* sound = SoundController::instance.get())
        sound->PlaySoundEffect("spin_win", false, 1);
}

Routine SpinWheelController::ResultDisplay(int resultIndex) {
    const int slots = static_cast<int>(rewards.size());
    if (SceneObject* panel = ResultPanel.get(); panel && slots > 0) {
        panel->SetActive(true);
        // Brings any index onto the wheel, negative ones included: with 8 slots, -1 becomes 7 and
        // 8 becomes 0.
        const int k = ((resultIndex % slots) + slots) % slots;
        const RewardItem& reward = rewards[static_cast<size_t>(k)];
        if (Image* icon = ResultIcon.get()) icon->sprite = reward.icon;
        SetText(ResultCount, "x" + std::to_string(reward.count));
        // Paid before the wait below, so a window closed during those seconds does not cost the
        // player the cash.
        if (!GrantCash(prefs(), reward.count))
            Warn(log(), "SpinWheelController: slot ", k, " has a negative count; no cash granted");
        PlayResultClip(panel);
    }
    co_await WaitSeconds(kResultSeconds);
    HideResult();
    Close();
}

void SpinWheelController::OnTriggerNeedle() {
    if (!_isStarted) return;
    if (SoundController* sound = SoundController::instance.get())
        sound->PlaySoundEffect("spin_tuk", false, 1);
}

void SpinWheelController::HideResult() { Hide(ResultPanel); }

void SpinWheelController::Close() {
    if (Main* hub = Main::instance.get()) hub->ShowSpinWheelWindow(false);
}

}  // namespace cb
