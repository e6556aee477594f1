#include "platform/core/behaviour.h"

#include "platform/core/error.h"
#include "platform/core/scheduler.h"
#include "platform/core/world.h"

namespace cb {

GameBehaviour::GameBehaviour() = default;
GameBehaviour::~GameBehaviour() = default;

// --- named operations ---------------------------------------------------------------------

GameBehaviour::OpEntry& GameBehaviour::OpSlot(std::string name) {
    for (auto& op : ops_)
        if (op.name == name) return op;
    ops_.push_back(OpEntry{std::move(name), {}, {}, {}});
    return ops_.back();
}

void GameBehaviour::RegisterOp(std::string name, std::function<void()> fn) {
    OpSlot(std::move(name)).none = std::move(fn);
}
void GameBehaviour::RegisterOp(std::string name, std::function<void(int)> fn) {
    OpSlot(std::move(name)).integer = std::move(fn);
}
void GameBehaviour::RegisterOp(std::string name, std::function<void(const std::string&)> fn) {
    OpSlot(std::move(name)).text = std::move(fn);
}

GameBehaviour::OpEntry* GameBehaviour::FindOp(std::string_view name) {
    for (auto& op : ops_)
        if (op.name == name) return &op;
    return nullptr;
}
const GameBehaviour::OpEntry* GameBehaviour::FindOp(std::string_view name) const {
    for (const auto& op : ops_)
        if (op.name == name) return &op;
    return nullptr;
}

bool GameBehaviour::HasOp(std::string_view name) const { return FindOp(name) != nullptr; }

bool GameBehaviour::CallOp(std::string_view name) {
    OpEntry* op = FindOp(name);
    if (!op || !op->none) return false;
    auto fn = op->none;  // the call may register more operations and move the table
    fn();
    return true;
}

namespace {
// Runs the operation's variant for the argument, else its plain variant (the argument is
// dropped, as a button would). Copies the function: the call may change the table.
template <class Fn, class Arg>
bool CallWithArgument(const Fn& with_arg, const std::function<void()>& plain, const Arg& arg) {
    if (with_arg) {
        auto fn = with_arg;
        fn(arg);
        return true;
    }
    if (plain) {
        auto fn = plain;
        fn();
        return true;
    }
    return false;
}
}  // namespace

bool GameBehaviour::CallOp(std::string_view name, int value) {
    OpEntry* op = FindOp(name);
    return op && CallWithArgument(op->integer, op->none, value);
}

bool GameBehaviour::CallOp(std::string_view name, const std::string& value) {
    OpEntry* op = FindOp(name);
    return op && CallWithArgument(op->text, op->none, value);
}

// --- delayed calls --------------------------------------------------------------------------

void GameBehaviour::Invoke(std::string_view name, float delay) {
    world().scheduler().AddInvoke(this, name, world().time().time + delay, -1.f);
}

void GameBehaviour::InvokeRepeating(std::string_view name, float delay, float rate) {
    world().scheduler().AddInvoke(this, name, world().time().time + delay, rate < 0 ? 0 : rate);
}

void GameBehaviour::CancelInvoke(std::string_view name) {
    world().scheduler().CancelInvoke(this, name);
}

void GameBehaviour::CancelInvoke() { world().scheduler().CancelAllInvokes(this); }

bool GameBehaviour::IsInvoking(std::string_view name) const {
    return world().scheduler().IsInvoking(this, name);
}

// --- routines --------------------------------------------------------------------------------

RoutineId GameBehaviour::StartRoutine(Routine routine, std::string name) {
    CB_FAIL_COND_V_MSG(!object() || !object()->activeInHierarchy(), {}, log(), "Routine \"", name,
                       "\" could not be started: the object \"",
                       (object() ? object()->name() : std::string()), "\" is inactive.");
    return world().scheduler().Start(this, std::move(routine), std::move(name));
}

void GameBehaviour::StopRoutine(std::string_view name) {
    // Copy: stopping edits the list.
    std::vector<RoutineState*> copy = routines_;
    for (RoutineState* s : copy)
        if (s->in_use && s->name == name) world().scheduler().Stop(s);
}

void GameBehaviour::StopRoutine(RoutineId id) {
    if (id.alive() && id.state->owner == this) world().scheduler().Stop(id.state);
}

void GameBehaviour::StopAllRoutines() {
    if (routines_.empty()) return;
    std::vector<RoutineState*> copy = routines_;
    for (RoutineState* s : copy) world().scheduler().Stop(s);
}

// --- shortcuts ---------------------------------------------------------------------------------

const Time& GameBehaviour::time() const { return world().time(); }
PrefStore& GameBehaviour::prefs() const { return world().prefs(); }
Log& GameBehaviour::log() const { return world().log(); }

// --- engine side --------------------------------------------------------------------------------

void GameBehaviour::EngineCreate() { Awake(); }

void GameBehaviour::EngineEnable() {
    world().AddUpdate(this);
    if (!started_) world().QueueStart(this);
    OnEnable();
}

void GameBehaviour::EngineDisable() {
    world().RemoveUpdate(this);
    world().DequeueStart(this);
    OnDisable();
    // Deactivating the object stops its routines; disabling only the behaviour does not.
    if (!object()->activeInHierarchy() || object()->destroyed()) StopAllRoutines();
}

void GameBehaviour::EngineDestroy() {
    if (created_) OnDestroy();
    StopAllRoutines();
    CancelInvoke();
    // Routines that were running when stopped finish as soon as they suspend; make sure none
    // keeps a pointer back to this behaviour.
    for (RoutineState* s : routines_) s->owner = nullptr;
    routines_.clear();
}

}  // namespace cb
