/*
 * Turns a controller definition into checked, index-based tables and runs a state machine over
 * them for each Animator. Create resolves names once and leaves out whatever does not fit, so
 * ticking can index states and parameters without further checks. A step takes at most one
 * transition, then advances the current state's time and fires its events, and last sends the IK
 * call if the controller asks for it. `values_` runs parallel to the controller's parameters, and
 * `serial_` rises on each state entry and controller change, which is how Fire notices that a
 * handler moved the machine.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/error.h"
#include "platform/core/log.h"

namespace cb {

namespace {

const std::string kNoState;

bool IsBoolish(AnimParamType t) { return t == AnimParamType::Bool || t == AnimParamType::Trigger; }

const char* ModeName(AnimCondition::Mode m) {
    switch (m) {
        case AnimCondition::If:
            return "If";
        case AnimCondition::IfNot:
            return "IfNot";
        case AnimCondition::Greater:
            return "Greater";
        case AnimCondition::Less:
            return "Less";
        case AnimCondition::Equals:
            return "Equals";
        case AnimCondition::NotEqual:
            return "NotEqual";
    }
    return "?";
}

// Triggers can only be tested with If; IfNot needs a real bool. The ordering and equality modes
// all fall under the default case and need a number.
bool ModeFits(AnimCondition::Mode m, AnimParamType t) {
    switch (m) {
        case AnimCondition::If:
            return IsBoolish(t);
        case AnimCondition::IfNot:
            return t == AnimParamType::Bool;
        default:
            return t == AnimParamType::Float || t == AnimParamType::Int;
    }
}

}  // namespace

// --- AnimatorController ------------------------------------------------------------------------

int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<const AnimatorController> AnimatorController::Create(AnimatorControllerDef def,
                                                                     Log* log) {
    // Bad parts are reported and skipped rather than failing the whole controller. Parameters and
    // states are stored before transitions are read, because transitions look both up by name.
    auto warn = [log](const auto&... pieces) { Warn(log, "AnimatorController: ", pieces...); };
    std::shared_ptr<AnimatorController> c(new AnimatorController());

    for (AnimParameter& p : def.parameters) {
        // The first of several parameters with one name wins. Skipped ones take no index, so
        // indices follow the kept list and not the definition.
        if (p.name.empty() || c->FindParameter(p.name) >= 0) {
            warn("parameter \"", p.name, "\" is empty or a duplicate; left out");
            continue;
        }
        c->parameters_.push_back(std::move(p));
    }
    for (AnimState& s : def.states) {
        if (s.name.empty() || c->FindState(s.name) >= 0) {
            warn("state \"", s.name, "\" is empty or a duplicate; left out");
            continue;
        }
        // Written as negated comparisons so that NaN also becomes 0. Events are then measured
        // against the corrected length: a state of length 0 keeps only events at time 0.
        if (!(s.length >= 0)) s.length = 0;
        if (!(s.speed >= 0)) s.speed = 0;
        std::erase_if(s.events, [&](const AnimEvent& e) {
            bool bad = e.op.empty() || !(e.time >= 0) || e.time > s.length;
            if (bad)
                warn("event \"", e.op, "\" of state \"", s.name,
                     "\" lies outside the clip; left out");
            return bad;
        });
        std::stable_sort(s.events.begin(), s.events.end(),
                         [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
        c->states_.push_back(std::move(s));
    }
    // One list per kept state, sized before the transitions are read, so each index FindState
    // returns is valid in `from_`.
    c->from_.resize(c->states_.size());

    for (const AnimTransition& t : def.transitions) {
        const std::string label =
            Concat("transition \"", t.from.empty() ? std::string_view("(any)") : t.from, "\" -> \"",
                   t.to, "\"");
        // Here -1 means "from any state" when the name is empty, but also "not found" when it is
        // not; the next test tells the two apart.
        int from = t.from.empty() ? -1 : c->FindState(t.from);
        int to = c->FindState(t.to);
        if ((!t.from.empty() && from < 0) || to < 0) {
            warn(label, " names an unknown state; left out");
            continue;
        }
        // With nothing to wait for, ConditionsHold would be true on every tick and the transition
        // would fire at once.
        if (t.conditions.empty() && !t.hasExitTime) {
            warn(label, " has neither a condition nor an exit time; left out");
            continue;
        }
        // The exit time has no upper bound, since a value above 1 counts passes: 2.5 waits for two
        // and a half passes of a looping state. The offset is a fraction of the target state's
        // length, hence 0 to 1.
        Transition out{from,
                       to,
                       {},
                       t.hasExitTime,
                       std::max(t.exitTime, 0.f),
                       std::clamp(t.offset, 0.f, 1.f),
                       t.canTransitionToSelf};
        bool ok = true;
        for (const AnimCondition& cond : t.conditions) {
            int p = c->FindParameter(cond.parameter);
            // One unusable condition drops the whole transition. Keeping the others would let it
            // fire in cases the definition meant to exclude.
            if (p < 0 || !ModeFits(cond.mode, c->parameters_[p].type)) {
                warn(label, ": condition ", ModeName(cond.mode), " on \"", cond.parameter,
                     "\" names no parameter of a fitting kind; transition left out");
                ok = false;
                break;
            }
            out.conditions.push_back({p, cond.mode, cond.threshold});
        }
        if (!ok) continue;
        // Both lists keep the definition's order, which is the order of priority in
        // TakeTransition.
        if (from < 0)
            c->any_.push_back(std::move(out));
        else
            c->from_[from].push_back(std::move(out));
    }

    if (!c->states_.empty()) {
        c->default_state_ = def.defaultState.empty() ? 0 : c->FindState(def.defaultState);
        if (c->default_state_ < 0) {
            warn("default state \"", def.defaultState, "\" is unknown; the first state is used");
            c->default_state_ = 0;
        }
    }
    c->ik_pass_ = def.ikPass;
    return c;
}

// --- Animator: set-up --------------------------------------------------------------------------

Animator::Animator(std::shared_ptr<const AnimatorController> controller) {
    SetController(std::move(controller));
}

Animator::~Animator() = default;

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    ResetParameters();
    // `current_` must be cleared before Enter, which would otherwise use the old index to read a
    // state of the new controller. It also means no previous state is reported after a swap.
    current_ = -1;
    previous_ = -1;
    cursor_ = {};
    // Raised here as well because Enter does not run for a null controller or one without a
    // default state, and a handler that made the swap must still be noticed.
    ++serial_;
    if (controller_ && controller_->defaultState() >= 0) Enter(controller_->defaultState(), 0);
}

void Animator::ResetParameters() {
    values_.clear();
    if (!controller_) return;
    // Values are pushed in parameter order, so one index serves both lists. A trigger starts unset
    // even if its `defaultBool` is true.
    for (const AnimParameter& p : controller_->parameters())
        values_.push_back(
            {p.type == AnimParamType::Bool && p.defaultBool, p.defaultFloat, p.defaultInt});
}

void Animator::Rebind() {
    ResetParameters();
    // Unlike SetController this keeps `current_` until Enter, so the state left behind becomes the
    // previous one.
    if (controller_ && controller_->defaultState() >= 0) Enter(controller_->defaultState(), 0);
}

void Animator::WarnOnce(const std::string& key, const std::string& text) const {
    // Setters and getters may be called every frame, so each key warns once per animator. The
    // prefixes "p:", "t:" and "e:" keep a missing parameter, a wrong type and an unreceived event
    // apart when they share a name.
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    if (object()) world().log().Warning(text);
}

namespace {
std::string Who(const Component& c) {
    return Concat("Animator '", c.object() ? c.object()->Path() : std::string("?"), "': ");
}
}  // namespace

// --- parameters --------------------------------------------------------------------------------

int Animator::Param(std::string_view name, AnimParamType type, const char* kind) const {
    // Gives an index valid in both `parameters()` and `values_`, or -1 for an unknown name or a
    // different type. On -1 setters do nothing and getters return false or 0.
    int p = controller_ ? controller_->FindParameter(name) : -1;
    if (p < 0) {
        WarnOnce(Concat("p:", name), Concat(Who(*this), "parameter \"", name, "\" does not exist"));
        return -1;
    }
    if (controller_->parameters()[p].type != type) {
        WarnOnce(Concat("t:", name),
                 Concat(Who(*this), "parameter \"", name, "\" is not a ", kind));
        return -1;
    }
    return p;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (int p = Param(name, AnimParamType::Bool, "bool"); p >= 0) values_[p].b = value;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (int p = Param(name, AnimParamType::Float, "float"); p >= 0) values_[p].f = value;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (int p = Param(name, AnimParamType::Int, "int"); p >= 0) values_[p].i = value;
}
void Animator::SetTrigger(std::string_view name) {
    // The trigger stays set across ticks until a transition that tests it is taken, ResetTrigger
    // is called or the parameters are reset.
    if (int p = Param(name, AnimParamType::Trigger, "trigger"); p >= 0) values_[p].b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (int p = Param(name, AnimParamType::Trigger, "trigger"); p >= 0) values_[p].b = false;
}
bool Animator::GetBool(std::string_view name) const {
    int p = Param(name, AnimParamType::Bool, "bool");
    return p >= 0 && values_[p].b;
}
float Animator::GetFloat(std::string_view name) const {
    int p = Param(name, AnimParamType::Float, "float");
    return p >= 0 ? values_[p].f : 0.f;
}
int Animator::GetInteger(std::string_view name) const {
    int p = Param(name, AnimParamType::Int, "int");
    return p >= 0 ? values_[p].i : 0;
}
bool Animator::IsTriggerSet(std::string_view name) const {
    int p = Param(name, AnimParamType::Trigger, "trigger");
    return p >= 0 && values_[p].b;
}
bool Animator::HasParameter(std::string_view name) const {
    return controller_ && controller_->FindParameter(name) >= 0;
}

// --- states ------------------------------------------------------------------------------------

void Animator::Enter(int state, float normalized_time) {
    // `state` must be a valid index into the current controller's states.
    const AnimState& s = controller_->states()[state];
    previous_ = current_;
    // Read before `current_` and `cursor_` change, because normalizedTime uses both.
    previous_time_ = current_ >= 0 ? normalizedTime() : 0.f;
    current_ = state;
    cursor_ = {};
    // Entering a 2 second state at 0.25 starts it 0.5 seconds in. `total` starts at the same
    // value, so normalizedTime reports 0.25 straight away.
    float t = std::clamp(normalized_time, 0.f, 1.f) * s.length;
    cursor_.pos = t;
    cursor_.total = t;
    entered_at_ = t;
    ++serial_;
    history_.Add(s.name);
}

void Animator::Play(std::string_view state) {
    int s = controller_ ? controller_->FindState(state) : -1;
    if (s < 0) {
        if (object()) Warn(world().log(), Who(*this), "state \"", state, "\" not found");
        return;
    }
    // Asking for the current state lets it run on; the overload with a time always enters again,
    // even from the same state.
    if (s != current_) Enter(s, 0);
}

void Animator::Play(std::string_view state, float normalizedTime) {
    int s = controller_ ? controller_->FindState(state) : -1;
    if (s < 0) {
        if (object()) Warn(world().log(), Who(*this), "state \"", state, "\" not found");
        return;
    }
    Enter(s, normalizedTime);
}

const std::string& Animator::currentState() const {
    return current_ >= 0 ? controller_->states()[current_].name : kNoState;
}

bool Animator::HasState(std::string_view name) const {
    return controller_ && controller_->FindState(name) >= 0;
}

float Animator::currentStateLength() const {
    return current_ >= 0 ? controller_->states()[current_].length : 0.f;
}

const std::string& Animator::previousState() const {
    return previous_ >= 0 ? controller_->states()[previous_].name : kNoState;
}

float Animator::normalizedTime() const {
    float len = currentStateLength();
    // Must come before the length test: with no state the length is also 0, and the result would
    // be 1 instead of 0.
    if (current_ < 0) return 0;
    if (len <= 0) return 1;  // a pose without duration is complete at once
    // Uses the running total, so the whole part counts finished passes: 5 seconds into a looping 2
    // second state gives 2.5.
    return static_cast<float>(cursor_.total / len);
}

void Animator::SetLookAtWeight(float weight, float body, float head, float eyes, float clamp) {
    float w[5] = {weight, body, head, eyes, clamp};
    for (int i = 0; i < 5; ++i) look_at_weight_[i] = std::clamp(w[i], 0.f, 1.f);
}

// --- ticking -----------------------------------------------------------------------------------

bool Animator::ConditionsHold(const AnimatorController::Transition& t) const {
    if (t.hasExitTime) {
        float n = normalizedTime();
        const AnimState& s = controller_->states()[current_];
        // For a looping state an exit time below 1 applies to each pass. With 0.75, a time of 2.8
        // counts as 0.8 and holds, while 3.1 counts as 0.1 and does not. Exit times of 1 or more
        // compare with the full count.
        if (t.exitTime < 1 && s.loop) n -= std::floor(n);
        if (n < t.exitTime) return false;
    }
    // All conditions must hold, in addition to the exit time.
    for (const AnimatorController::Condition& c : t.conditions) {
        const Value& v = values_[c.parameter];
        bool is_int = controller_->parameters()[c.parameter].type == AnimParamType::Int;
        float num = is_int ? static_cast<float>(v.i) : v.f;
        bool holds = false;
        switch (c.mode) {
            case AnimCondition::If:
                holds = v.b;
                break;
            case AnimCondition::IfNot:
                holds = !v.b;
                break;
            case AnimCondition::Greater:
                holds = num > c.threshold;
                break;
            case AnimCondition::Less:
                holds = num < c.threshold;
                break;
            case AnimCondition::Equals:
                // An Int is compared with the rounded threshold, so 2.6 matches 3, while Greater
                // and Less use the threshold as it is. Floats must match exactly.
                holds =
                    is_int ? v.i == static_cast<int>(std::lround(c.threshold)) : num == c.threshold;
                break;
            case AnimCondition::NotEqual:
                holds =
                    is_int ? v.i != static_cast<int>(std::lround(c.threshold)) : num != c.threshold;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

// Returns the chosen transition as an index: any-state ones first (0..any-1), then the
// current state's (any..); -1 when none holds.
int Animator::TakeTransition() const {
    const auto& any = controller_->anyStateTransitions();
    for (size_t i = 0; i < any.size(); ++i) {
        // Without this, an any-state transition whose condition stays true would restart its own
        // target on every tick.
        if (!any[i].canTransitionToSelf && any[i].to == current_) continue;
        if (ConditionsHold(any[i])) return static_cast<int>(i);
    }
    const auto& own = controller_->transitionsFrom(current_);
    for (size_t i = 0; i < own.size(); ++i)
        if (ConditionsHold(own[i])) return static_cast<int>(any.size() + i);
    return -1;
}

void Animator::Tick(float scaled_dt, float real_dt) {
    Step(updateMode == AnimatorUpdateMode::UnscaledTime ? real_dt : scaled_dt);
}

void Animator::Step(float dt) {
    if (!controller_ || current_ < 0) return;
    // Handlers may replace the controller: keep the data this step walks alive.
    std::shared_ptr<const AnimatorController> keep = controller_;

    // Transitions are judged on the time reached by the previous step, and the state entered then
    // advances within this one. A chain of ready transitions moves one state per step.
    if (int pick = TakeTransition(); pick >= 0) {
        const auto& any = keep->anyStateTransitions();
        const AnimatorController::Transition& t =
            pick < static_cast<int>(any.size())
                ? any[pick]
                : keep->transitionsFrom(current_)[pick - any.size()];
        // Only triggers tested by the chosen transition are used up; others stay set for later
        // steps.
        for (const AnimatorController::Condition& c : t.conditions)
            if (keep->parameters()[c.parameter].type == AnimParamType::Trigger)
                values_[c.parameter].b = false;
        Enter(t.to, t.offset);
    }

    const AnimState& s = keep->states()[current_];
    // The two speeds multiply: a step of 0.02 at animator speed 2 and state speed 0.5 advances
    // 0.02. A negative animator speed counts as 0, which holds the pose while transitions are
    // still tested.
    float d = dt * std::max(speed, 0.f) * s.speed;
    Ref<Animator> self(this);
    // Handlers run in here. If Advance returns false the step ends without the IK call, and `self`
    // is tested before `live()` because this animator may be gone.
    if (!anim_internal::Advance(cursor_, s.length, s.loop, s.events, d, *this)) return;
    if (!self || !live()) return;

    if (keep->ikPass()) {
        // Sent directly and not through Fire, so an object without a receiver causes no warning.
        const AnimEvent ik(0, "OnAnimatorIK", 0);
        anim_internal::DispatchToObject(*object(), ik);
    }
}

bool Animator::Fire(const AnimEvent& e) {
    Ref<Animator> self(this);
    uint64_t serial = serial_;
    // Copied before the dispatch, since a handler can change the state or replace the controller
    // that owns the name.
    std::string state = currentState();
    if (!anim_internal::DispatchToObject(*object(), e))
        WarnOnce(Concat("e:", e.op), Concat(Who(*this), "animation event \"", e.op,
                                            "\" of state \"", state, "\" has no receiver"));
    // The handler may have destroyed this animator, deactivated its object or changed state.
    Animator* me = self.get();
    return me && me->live() && me->serial_ == serial;
}

void Animator::EngineEnable() {
    // The reset waits until the object is active again, so the old state can still be read in
    // between. Parameters set meanwhile are overwritten by this Rebind.
    if (reset_on_enable_) {
        reset_on_enable_ = false;
        Rebind();
    }
    StartTicking(world(), TickStage::PostRoutines);
}

// Switching off only this component pauses it, with state, time and parameters kept. Deactivating
// the object marks the machine for a restart unless `keepStateOnDisable` is set by then.
void Animator::EngineDisable() {
    StopTicking(world(), TickStage::PostRoutines);
    // Still enabled: the object went inactive, which resets the machine as the engines do.
    if (enabled() && !keepStateOnDisable) reset_on_enable_ = true;
}

void Animator::EngineDestroy() { StopTicking(world(), TickStage::PostRoutines); }

}  // namespace cb
