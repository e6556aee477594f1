/*
 * Runs a behaviour's operations by name and connects its delayed calls, routines and lifecycle to
 * the world. A lookup goes through the type's static table and then the instance's own list, and
 * Run picks between the two results; CallOp adds a warning when nothing ran, while
 * SendToBehaviours stays silent. Delayed calls and routines are handed to the world's scheduler
 * with this behaviour as their owner. The engine hooks join and leave the world's update and start
 * lists around the game's own hooks, and destruction cuts the remaining ties to the scheduler.
 */
#include "platform/core/behaviour.h"

#include <array>

#include "platform/core/error.h"
#include "platform/core/scheduler.h"
#include "platform/core/world.h"

namespace cb {

GameBehaviour::GameBehaviour() = default;
GameBehaviour::~GameBehaviour() = default;

// --- named operations ---------------------------------------------------------------------

const OpDef* OpTable::Find(std::string_view name, OpArg arg) const {
    // Holds a no-argument match while the scan goes on, since an exact one may come later in the
    // table. With "Open" declared for None and Int, a String call gets the None entry.
    const OpDef* plain = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const OpDef& op = ops[i];
        if (op.name != name) continue;
        if (op.arg == arg) return &op;
        if (op.arg == OpArg::None) plain = &op;
    }
    return plain;
}

bool OpTable::Has(std::string_view name) const {
    for (size_t i = 0; i < count; ++i)
        if (ops[i].name == name) return true;
    return false;
}

const FieldTable& GameBehaviour::Fields() const {
    // Returned by reference, so the empty table has to outlive the call.
    static const FieldTable kNone;
    return kNone;
}

const OpTable& GameBehaviour::Ops() const {
    static constexpr OpTable kNone{};
    return kNone;
}

// Ignores the kind of argument, so a true here does not mean that Run will find something to run;
// CanRun answers that.
bool GameBehaviour::HasOp(std::string_view name) const {
    if (Ops().Has(name)) return true;
    if (extra_ops_)
        for (const ExtraOp& op : *extra_ops_)
            if (op.name == name) return true;
    return false;
}

// The result points into the vector, so a later RegisterOp can leave it dangling.
const GameBehaviour::ExtraOp* GameBehaviour::FindExtra(std::string_view name, OpArg arg) const {
    if (!extra_ops_) return nullptr;
    const ExtraOp* plain = nullptr;
    for (const ExtraOp& op : *extra_ops_) {
        if (op.name != name) continue;
        if (op.arg == arg) return &op;
        if (op.arg == OpArg::None) plain = &op;
    }
    return plain;
}

bool GameBehaviour::CanRun(std::string_view name, OpArg arg) const {
    return Ops().Find(name, arg) != nullptr || FindExtra(name, arg) != nullptr;
}

OpStatus GameBehaviour::Run(std::string_view name, OpArg arg, int number,
                            const std::string& text) {
    // The operation for the argument's kind wins over one that drops the argument; the type's
    // table wins over the instance's extras.
    const OpDef* def = Ops().Find(name, arg);
    const ExtraOp* extra = def && def->arg == arg ? nullptr : FindExtra(name, arg);
    // An exact table entry wins at once. A table entry without argument gives way to an extra of
    // the exact kind: for an Int call, None in the table and Int in the extras runs the extra, but
    // None in both runs the table's.
    if (def && (def->arg == arg || !extra || extra->arg != arg)) {
        def->run(*this, number, text);
        return OpStatus::Ran;
    }
    if (extra) {
        auto fn = extra->run;  // the call may register more operations and move the list
        fn(number, text);
        return OpStatus::Ran;
    }
    // Both lookups failed, so a known name exists just for other kinds, such as an Int operation
    // called without a value.
    return HasOp(name) ? OpStatus::WrongArgument : OpStatus::UnknownName;
}

bool GameBehaviour::CallOrWarn(std::string_view name, OpArg arg, int number,
                               const std::string& text) {
    OpStatus status = Run(name, arg, number, text);
    if (status == OpStatus::Ran) return true;
    if (object())
        world().NoteUnresolvedOp(TypeName(), name, arg, status == OpStatus::WrongArgument);
    return false;
}

namespace {
const std::string kNoText;
}

bool GameBehaviour::CallOp(std::string_view name) {
    return CallOrWarn(name, OpArg::None, 0, kNoText);
}
bool GameBehaviour::CallOp(std::string_view name, int value) {
    return CallOrWarn(name, OpArg::Int, value, kNoText);
}
bool GameBehaviour::CallOp(std::string_view name, const std::string& value) {
    return CallOrWarn(name, OpArg::String, 0, value);
}

// The wrapper gives each kind the same stored signature and drops the parameters it has no use
// for. Registering a name and kind again appends a second entry, and an exact lookup still finds
// the first.
void GameBehaviour::RegisterOp(std::string name, std::function<void()> fn) {
    if (!extra_ops_) extra_ops_ = std::make_unique<std::vector<ExtraOp>>();
    extra_ops_->push_back({std::move(name), OpArg::None,
                           [fn = std::move(fn)](int, const std::string&) { fn(); }});
}
void GameBehaviour::RegisterOp(std::string name, std::function<void(int)> fn) {
    if (!extra_ops_) extra_ops_ = std::make_unique<std::vector<ExtraOp>>();
    extra_ops_->push_back({std::move(name), OpArg::Int,
                           [fn = std::move(fn)](int v, const std::string&) { fn(v); }});
}
void GameBehaviour::RegisterOp(std::string name, std::function<void(const std::string&)> fn) {
    if (!extra_ops_) extra_ops_ = std::make_unique<std::vector<ExtraOp>>();
    extra_ops_->push_back({std::move(name), OpArg::String,
                           [fn = std::move(fn)](int, const std::string& v) { fn(v); }});
}

GameBehaviour* ResolveCallTarget(World& world, const OpCall& call) {
    if (GameBehaviour* target = call.target.get()) return target;
    if (call.target.wasSet() || call.targetType.empty()) return nullptr;  // gone
    return world.FindBehaviourByTypeName(call.targetType);
}

int SendToBehaviours(SceneObject& object, const OpCall& call) {
    // Gather first: a handler may add or remove components of this very object.
    constexpr size_t kInline = 8;
    // The first eight matches need no heap memory. They are held as Refs because an earlier
    // handler may destroy a later behaviour, whose Ref then reads as null and is skipped.
    std::array<Ref<GameBehaviour>, kInline> inline_refs;
    std::vector<Ref<GameBehaviour>> more;
    size_t n = 0;
    for (const auto& comp : object.components()) {
        auto* b = dynamic_cast<GameBehaviour*>(comp.get());
        if (!b || !b->HasOp(call.op)) continue;
        if (n < kInline)
            inline_refs[n] = b;
        else
            more.emplace_back(b);
        ++n;
    }
    if (n == 0) return 0;
    // The call itself may live in storage a handler changes: work on a copy.
    const OpCall copy = call;
    // Index 8, the ninth match, is more[0].
    for (size_t i = 0; i < n; ++i) {
        GameBehaviour* b = i < kInline ? inline_refs[i].get() : more[i - kInline].get();
        if (b) b->Run(copy);
    }
    // Counts the matches gathered beforehand, including one that was gone by its turn or refused
    // the argument's kind.
    return static_cast<int>(n);
}

// --- delayed calls --------------------------------------------------------------------------

void GameBehaviour::Invoke(std::string_view name, float delay) {
    if (!HasOp(name)) world().NoteUnresolvedOp(TypeName(), name, OpArg::None);
    // The due time is absolute on the world's clock. The -1 stands where InvokeRepeating passes
    // its rate, which is above 0 there, and so marks a single call.
    internal::SchedulerOf(world()).AddInvoke(this, name, world().time().time + delay, -1.f);
}

void GameBehaviour::InvokeRepeating(std::string_view name, float delay, float rate) {
    // A rate of 0 would run the call every frame; that is never what the content meant.
    CB_FAIL_COND_MSG(!(rate > 0.f), log(), TypeName(), ": the repeating call \"", name,
                     "\" was refused: its rate must be more than 0 seconds.");
    if (!HasOp(name)) world().NoteUnresolvedOp(TypeName(), name, OpArg::None);
    internal::SchedulerOf(world()).AddInvoke(this, name, world().time().time + delay, rate);
}

void GameBehaviour::CancelInvoke(std::string_view name) {
    internal::SchedulerOf(world()).CancelInvoke(this, name);
}

void GameBehaviour::CancelInvoke() { internal::SchedulerOf(world()).CancelAllInvokes(this); }

bool GameBehaviour::IsInvoking(std::string_view name) const {
    return internal::SchedulerOf(world()).IsInvoking(this, name);
}

// --- routines --------------------------------------------------------------------------------

RoutineId GameBehaviour::StartRoutine(Routine routine, std::string name) {
    // Asks about the object, not whether this behaviour is enabled, in line with EngineDisable,
    // which leaves routines running when just the behaviour is switched off.
    CB_FAIL_COND_V_MSG(!object() || !object()->activeInHierarchy(), {}, log(), "Routine \"", name,
                       "\" could not be started: the object \"",
                       (object() ? object()->name() : std::string()), "\" is inactive.");
    return internal::SchedulerOf(world()).Start(this, std::move(routine), std::move(name));
}

void GameBehaviour::StopRoutine(std::string_view name) {
    // Copy: stopping edits the list.
    std::vector<RoutineState*> copy = routines_;
    for (RoutineState* s : copy)
        if (s->in_use && s->name == name) internal::SchedulerOf(world()).Stop(s);
}

void GameBehaviour::StopRoutine(RoutineId id) {
    // An id whose routine has ended is ignored, and so is one that belongs to another behaviour.
    if (id.alive() && id.state->owner == this) internal::SchedulerOf(world()).Stop(id.state);
}

void GameBehaviour::StopAllRoutines() {
    if (routines_.empty()) return;
    // From the back, without a copy: a stop removes its routine by moving the last one into
    // its place, which has been seen to already (a running one stays, marked to stop).
    Scheduler& scheduler = internal::SchedulerOf(world());
    for (size_t i = routines_.size(); i-- > 0;)
        if (i < routines_.size()) scheduler.Stop(routines_[i]);
}

// --- shortcuts ---------------------------------------------------------------------------------

const Time& GameBehaviour::time() const { return world().time(); }
PrefStore& GameBehaviour::prefs() const { return world().prefs(); }
Log& GameBehaviour::log() const { return world().log(); }

// --- engine side --------------------------------------------------------------------------------

void GameBehaviour::EngineCreate() { Awake(); }

void GameBehaviour::EngineEnable() {
    // Joins the lists before OnEnable, so a hook that disables the behaviour again finds entries
    // to remove. In the other order it would be added after it had been disabled.
    world().AddUpdate(this);
    if (!started_) world().QueueStart(this);
    OnEnable();
}

void GameBehaviour::EngineDisable() {
    world().RemoveUpdate(this);
    // If Start has not run yet, the next EngineEnable queues it again.
    world().DequeueStart(this);
    OnDisable();
    // Deactivating the object stops its routines; disabling only the behaviour does not.
    if (!object()->activeInHierarchy() || object()->destroyed()) StopAllRoutines();
}

void GameBehaviour::EngineDestroy() {
    // OnDestroy goes first so that routines and delayed calls it starts are still cleaned up by
    // the steps below. This is also where pending delayed calls end, as EngineDisable leaves them
    // alone.
    if (created()) OnDestroy();
    StopAllRoutines();
    CancelInvoke();
    // Routines that were running when stopped finish as soon as they suspend; make sure none
    // keeps a pointer back to this behaviour.
    for (RoutineState* s : routines_) s->owner = nullptr;
    routines_.clear();
}

}  // namespace cb
