#pragma once
// Animation state machines, held headless: named parameters, states with clip lengths and
// events, transitions. The desktop view only reads which state plays and how far.
//
//   AnimatorControllerDef def;
//   def.AddBool("Active");
//   def.AddState("Idle", 1, true);
//   def.AddState("Dig", 0.8f, false, {{0.3f, "EventDig"}, {0.7f, "EventDigOff"}});
//   def.AddTransition("Idle", "Dig").When("Active", AnimCondition::If);
//   def.AddTransition("Dig", "Idle").When("Active", AnimCondition::IfNot);
//   auto controller = AnimatorController::Create(std::move(def), &world.log());
//   tool->AddComponent<Animator>(controller);
//
// One layer, no blending: a transition enters its target state at once (at its offset).
// Each tick (post-routine engine stage, scaled time unless `updateMode` says otherwise):
//   1. at most one transition is taken: any-state transitions first, then those of the
//      current state, each list in the order given; triggers its conditions read are consumed;
//   2. the current state plays on by dt x `speed` x the state's speed, and the events its
//      playback crosses fire (once per pass; see clip_cursor.h);
//   3. when the controller asks for an IK pass, the op "OnAnimatorIK" (int layer 0) runs on
//      the object's behaviours that have it.
// Deactivating the object resets states and parameters to the defaults on the next
// activation, unless `keepStateOnDisable`; disabling only the component pauses it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/anim_event.h"
#include "platform/anim/clip_cursor.h"
#include "platform/anim/name_history.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace cb {

class Log;

// --- controller data ---------------------------------------------------------------------------

enum class AnimParamType { Bool, Float, Int, Trigger };

struct AnimParameter {
    std::string name;
    AnimParamType type = AnimParamType::Bool;
    bool defaultBool = false;  // Bool
    float defaultFloat = 0;    // Float
    int defaultInt = 0;        // Int
};

struct AnimCondition {
    enum Mode { If, IfNot, Greater, Less, Equals, NotEqual };
    std::string parameter;
    Mode mode = If;  // If / IfNot: bools and triggers (IfNot: bools); the rest: numbers
    float threshold = 0;
};

struct AnimState {
    std::string name;
    float length = 1;   // clip length in seconds [Limit: >= 0; 0 = a pose without duration]
    bool loop = false;  // a looping clip starts over at its end; otherwise it holds its last pose
    float speed = 1;    // playback speed factor of this state [Limit: >= 0]
    std::vector<AnimEvent> events;
};

struct AnimTransition {
    std::string from;  // a state name; empty = from any state
    std::string to;
    std::vector<AnimCondition> conditions;  // all must hold
    // With exit time the transition waits until the source state's normalized time reaches
    // `exitTime`; for an exit time below 1 on a looping state, the part of each pass past it.
    bool hasExitTime = false;
    float exitTime = 1;
    float offset = 0;                 // normalized time at which the target state starts
    bool canTransitionToSelf = true;  // any-state transitions only; as in the mainstream engines

    AnimTransition& When(std::string parameter, AnimCondition::Mode mode, float threshold = 0) {
        AnimCondition c;
        c.parameter = std::move(parameter);
        c.mode = mode;
        c.threshold = threshold;
        conditions.push_back(std::move(c));
        return *this;
    }
    AnimTransition& ExitTime(float normalized = 1) {
        hasExitTime = true;
        exitTime = normalized;
        return *this;
    }
};

// The editable description; turned into an immutable AnimatorController by Create.
struct AnimatorControllerDef {
    std::vector<AnimParameter> parameters;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    std::string defaultState;  // empty: the first state
    bool ikPass = false;       // run "OnAnimatorIK" on the object's behaviours every tick

    void AddParameter(std::string name, AnimParamType type) {
        AnimParameter p;
        p.name = std::move(name);
        p.type = type;
        parameters.push_back(std::move(p));
    }
    void AddBool(std::string name, bool def = false) {
        AddParameter(std::move(name), AnimParamType::Bool);
        parameters.back().defaultBool = def;
    }
    void AddFloat(std::string name, float def = 0) {
        AddParameter(std::move(name), AnimParamType::Float);
        parameters.back().defaultFloat = def;
    }
    void AddInt(std::string name, int def = 0) {
        AddParameter(std::move(name), AnimParamType::Int);
        parameters.back().defaultInt = def;
    }
    void AddTrigger(std::string name) { AddParameter(std::move(name), AnimParamType::Trigger); }
    AnimState& AddState(AnimState state) {
        states.push_back(std::move(state));
        return states.back();
    }
    AnimState& AddState(std::string name, float length = 1, bool loop = false,
                        std::vector<AnimEvent> events = {}) {
        AnimState s;
        s.name = std::move(name);
        s.length = length;
        s.loop = loop;
        s.events = std::move(events);
        return AddState(std::move(s));
    }
    AnimTransition& AddTransition(std::string from, std::string to) {
        transitions.push_back({});
        transitions.back().from = std::move(from);
        transitions.back().to = std::move(to);
        return transitions.back();
    }
    AnimTransition& AddAnyStateTransition(std::string to) {
        return AddTransition({}, std::move(to));
    }
};

// Checked, indexed controller data, shared by every animator (and copy of a template) that
// uses it. Immutable once created.
class AnimatorController {
public:
    // Checks the description once. Bad entries (a transition to an unknown state, a condition
    // on an unknown parameter or of the wrong kind, a transition with neither condition nor
    // exit time, a duplicate state, an event outside its clip) are reported to `log` as
    // warnings and left out; the rest works. Never null.
    static std::shared_ptr<const AnimatorController> Create(AnimatorControllerDef def,
                                                            Log* log = nullptr);

    struct Condition {
        int parameter;
        AnimCondition::Mode mode;
        float threshold;
    };
    struct Transition {
        int from;  // -1: any state
        int to;
        std::vector<Condition> conditions;
        bool hasExitTime;
        float exitTime;
        float offset;
        bool canTransitionToSelf;
    };

    [[nodiscard]] const std::vector<AnimParameter>& parameters() const { return parameters_; }
    [[nodiscard]] const std::vector<AnimState>& states() const { return states_; }  // events sorted
    [[nodiscard]] const std::vector<Transition>& anyStateTransitions() const { return any_; }
    [[nodiscard]] const std::vector<Transition>& transitionsFrom(int state) const {
        return from_[state];
    }
    [[nodiscard]] int defaultState() const {
        return default_state_;
    }  // -1 when there are no states
    [[nodiscard]] bool ikPass() const { return ik_pass_; }
    [[nodiscard]] int FindState(std::string_view name) const;      // -1 when absent
    [[nodiscard]] int FindParameter(std::string_view name) const;  // -1 when absent

private:
    AnimatorController() = default;
    std::vector<AnimParameter> parameters_;
    std::vector<AnimState> states_;
    std::vector<Transition> any_;
    std::vector<std::vector<Transition>> from_;  // per state
    int default_state_ = -1;
    bool ik_pass_ = false;
};

// --- the component -----------------------------------------------------------------------------

enum class AnimatorUpdateMode { Normal, UnscaledTime };

class Animator final : public Component, public Tickable, private anim_internal::EventSink {
public:
    Animator() = default;
    explicit Animator(std::shared_ptr<const AnimatorController> controller);
    ~Animator() override;

    // Replaces the controller: parameters take their defaults, the default state is entered.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    [[nodiscard]] const std::shared_ptr<const AnimatorController>& controller() const {
        return controller_;
    }

    // --- tuning ----------------------------------------------------------------------------
    float speed = 1;  // playback speed of the whole machine [Limit: >= 0; below 0 reads 0]
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    bool keepStateOnDisable = false;

    // --- parameters ------------------------------------------------------------------------
    // An unknown name, or one of another kind, logs a warning (once per name) and does nothing;
    // reads then give false / 0.
    void SetBool(std::string_view name, bool value);
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    void SetTrigger(std::string_view name);  // stays set until a transition consumes it
    void ResetTrigger(std::string_view name);
    [[nodiscard]] bool GetBool(std::string_view name) const;
    [[nodiscard]] float GetFloat(std::string_view name) const;
    [[nodiscard]] int GetInteger(std::string_view name) const;
    [[nodiscard]] bool IsTriggerSet(std::string_view name) const;
    [[nodiscard]] bool HasParameter(std::string_view name) const;

    // --- states ----------------------------------------------------------------------------
    // Enters the state from its start; playing it already: nothing changes. An unknown state:
    // a warning, nothing changes.
    void Play(std::string_view state);
    // Enters (or restarts) the state at a normalized time.
    void Play(std::string_view state, float normalizedTime);
    // No blending here: the same as Play(state).
    void CrossFade(std::string_view state, float /*duration*/) { Play(state); }
    // Back to the default state with default parameters.
    void Rebind();

    [[nodiscard]] const std::string& currentState() const;  // empty without a controller
    [[nodiscard]] bool IsInState(std::string_view name) const { return currentState() == name; }
    [[nodiscard]] bool HasState(std::string_view name) const;
    // Seconds played in the current state, all passes together, over its length (grows past 1;
    // its whole part counts finished passes).
    [[nodiscard]] float normalizedTime() const;
    [[nodiscard]] float stateTime() const { return static_cast<float>(cursor_.total); }
    [[nodiscard]] float currentStateLength() const;
    // The state left when the current one was entered (empty before the first change, or
    // after a new controller), and how far it had played, as normalizedTime() read then. The
    // desktop view cross-fades from that state's pose; the machine itself does not blend.
    [[nodiscard]] const std::string& previousState() const;
    [[nodiscard]] float previousStateTime() const { return previous_time_; }
    // Seconds since the current state was entered (stateTime() less the offset it began at).
    [[nodiscard]] float timeInState() const {
        return static_cast<float>(cursor_.total - entered_at_);
    }

    // The last states entered (up to kMaxHistory), the default one included, oldest first.
    [[nodiscard]] std::vector<std::string> stateHistory() const { return history_.Names(); }
    void ClearStateHistory() { history_.Clear(); }
    static constexpr size_t kMaxHistory = anim_internal::NameHistory::kLength;

    // --- head look-at (read by the desktop view; set during "OnAnimatorIK") --------------------
    void SetLookAtWeight(float weight, float body = 0, float head = 1, float eyes = 0,
                         float clamp = 0.5f);
    void SetLookAtPosition(Vec3 position) { look_at_position_ = position; }
    [[nodiscard]] float lookAtWeight() const { return look_at_weight_[0]; }
    [[nodiscard]] const float* lookAtWeights() const { return look_at_weight_; }  // 5 values
    [[nodiscard]] Vec3 lookAtPosition() const { return look_at_position_; }

protected:
    // --- engine side: called through Component and Tickable only ---------------------------------
    void Tick(float scaled_dt, float real_dt) override;
    void EngineEnable() override;
    void EngineDisable() override;
    void EngineDestroy() override;

private:
    struct Value {
        bool b = false;
        float f = 0;
        int i = 0;
    };
    void Step(float dt);
    bool Fire(const AnimEvent& e) override;
    void Enter(int state, float normalized_time);
    void ResetParameters();
    int TakeTransition() const;
    bool ConditionsHold(const AnimatorController::Transition& t) const;
    // The parameter's index when it exists with that kind; else -1 and a warning.
    int Param(std::string_view name, AnimParamType type, const char* kind) const;
    void WarnOnce(const std::string& key, const std::string& text) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<Value> values_;
    int current_ = -1;
    int previous_ = -1;
    float previous_time_ = 0;
    double entered_at_ = 0;
    anim_internal::ClipCursor cursor_;
    uint64_t serial_ = 0;  // bumped on every state entry: stops the event walk of the old one
    bool reset_on_enable_ = false;
    anim_internal::NameHistory history_;
    mutable std::vector<std::string> warned_;
    float look_at_weight_[5] = {0, 0, 1, 0, 0.5f};
    Vec3 look_at_position_{};
};

}  // namespace cb
