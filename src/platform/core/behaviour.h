#pragma once
// GameBehaviour: a scripted component. Hooks, in the order the engine calls them:
//   Awake      once, when its object is first active (even while the behaviour is disabled)
//   OnEnable   each time the object is active and the behaviour enabled
//   Start      once, before its first Update
//   Update     every frame, while active and enabled
//   LateUpdate after every frame, while active and enabled
//   OnDisable  when it stops being active and enabled
//   OnDestroy  once, when its object (or it) is destroyed
// plus trigger and collision callbacks from physics. Within one scene load every Awake runs
// before any OnEnable, and all of them before any Start. An object created at run time gets
// Awake and OnEnable at once and Start before its first Update.
//
// Each behaviour type declares one static table of named operations (no argument, one int, or
// one string) with CB_OPS; see operations.h. The table serves delayed calls (Invoke), button
// bindings and animation events in content, and scenario scripts.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/fields.h"
#include "platform/core/object.h"
#include "platform/core/operations.h"
#include "platform/core/routine.h"

namespace cb {

class Collider;
struct Collision;
class Log;
class PrefStore;
struct Time;

class GameBehaviour : public Component {
public:
    GameBehaviour();
    ~GameBehaviour() override;

    // --- game hooks ------------------------------------------------------------------------
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions only note that the behaviour has no per-frame work, so the frame
    // loop stops calling them (idle behaviours cost nothing per frame).
    virtual void Update() { has_update_ = false; }
    virtual void LateUpdate() { has_late_update_ = false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}
    // The application lost (false) or regained (true) the player's focus: the window, or on a
    // phone the return from another application. Only active and enabled behaviours hear it.
    virtual void OnApplicationFocus(bool hasFocus) {}

    // Start has run.
    [[nodiscard]] bool started() const { return started_; }

    // The behaviour's type name as scenario scripts and logs use it ("GameManager").
    // Every concrete behaviour sets it with CB_BEHAVIOUR: AddComponent refuses to compile a
    // behaviour type that does not.
    [[nodiscard]] virtual std::string_view TypeName() const { return "GameBehaviour"; }
    GameBehaviour* BehaviourSelf() const;  // never defined: see Component::BehaviourSelf

    // --- named operations (see operations.h) ------------------------------------------------
    // This type's table; CB_OPS or CB_OP_TABLE in the class body replaces the empty one.
    [[nodiscard]] virtual const OpTable& Ops() const;
    // The fields scripts may read (see fields.h); CB_FIELDS replaces the empty table.
    [[nodiscard]] virtual const FieldTable& Fields() const;
    [[nodiscard]] bool HasOp(std::string_view name) const;
    // Whether Run would run something for that name and kind of argument.
    [[nodiscard]] bool CanRun(std::string_view name, OpArg arg) const;
    // The one dispatch of a named operation, silent: runs the operation for the argument's
    // kind, else the one without argument (the argument is dropped, as a button would).
    OpStatus Run(std::string_view name, OpArg arg, int number, const std::string& text);
    OpStatus Run(const OpCall& call) { return Run(call.op, call.arg, call.intArg, call.stringArg); }
    // Run from code. Returns false (and does nothing) when no operation of that name takes
    // that kind of argument; the world warns about such a name once.
    bool CallOp(std::string_view name);
    bool CallOp(std::string_view name, int value);
    bool CallOp(std::string_view name, const std::string& value);
    // Operations of this one instance, for test doubles whose names are not known before
    // they run; the game's behaviours use their type's table. Looked up after the table.
    void RegisterOp(std::string name, std::function<void()> fn);
    void RegisterOp(std::string name, std::function<void(int)> fn);
    void RegisterOp(std::string name, std::function<void(const std::string&)> fn);

    // --- delayed calls (scaled seconds) ------------------------------------------------------
    // Survive deactivation, die with the object. A name the behaviour has no operation for
    // is warned about once (when scheduled) and does nothing when due.
    void Invoke(std::string_view name, float delay);
    // `rate` in scaled seconds [Limit: > 0]; a rate of 0 or less is refused with a warning.
    void InvokeRepeating(std::string_view name, float delay, float rate);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    [[nodiscard]] bool IsInvoking(std::string_view name) const;

    // --- routines ------------------------------------------------------------------------------
    RoutineId StartRoutine(Routine routine, std::string name = {});
    void StopRoutine(std::string_view name);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    [[nodiscard]] int RunningRoutineCount() const { return static_cast<int>(routines_.size()); }

    // --- shortcuts into the world ------------------------------------------------------------
    [[nodiscard]] const Time& time() const;
    [[nodiscard]] PrefStore& prefs() const;
    [[nodiscard]] Log& log() const;
    [[nodiscard]] SceneObject& gameObject() const {
        CB_ASSERT_MSG(object(), "a behaviour outside any object");
        return *object();
    }

private:
    // --- engine side: the World and its scheduler only -----------------------------------------
    friend class World;
    friend class Scheduler;
    void EngineCreate() override;
    void EngineEnable() override;
    void EngineDisable() override;
    void EngineDestroy() override;

    bool started_ = false;                      // Start has run
    bool has_update_ = true;                    // cleared by the base Update
    bool has_late_update_ = true;               // cleared by the base LateUpdate
    int update_index_ = -1;                     // slot in the world's update list
    int late_index_ = -1;                       // slot in the world's after-frame list
    int start_index_ = -1;                      // slot in the world's pending-start list
    std::vector<RoutineState*> routines_;       // running routines
    std::vector<struct InvokeEntry*> invokes_;  // pending delayed calls

private:
    struct ExtraOp {
        std::string name;
        OpArg arg;
        std::function<void(int, const std::string&)> run;
    };
    const ExtraOp* FindExtra(std::string_view name, OpArg arg) const;
    bool CallOrWarn(std::string_view name, OpArg arg, int number, const std::string& text);
    std::unique_ptr<std::vector<ExtraOp>> extra_ops_;  // only test doubles have them
    friend class World;
};

// The behaviour a call goes to: its target, else (when the call names a type and no target was
// ever set) the first behaviour of that type in the loaded scenes. Null when it is gone.
[[nodiscard]] GameBehaviour* ResolveCallTarget(World& world, const OpCall& call);

// Runs the call on every behaviour of `object` that has its name (disabled ones too), as
// animation events and path-mover events do. Returns how many had it.
int SendToBehaviours(SceneObject& object, const OpCall& call);

}  // namespace cb

// Gives a behaviour its type name for scripts and logs; a behaviour type without it does not
// compile. The name is usually the class's; a stand-in may take the name of what it stands for.
//   class GameManager : public GameBehaviour { CB_BEHAVIOUR(GameManager) ... };
#define CB_BEHAVIOUR(Name)                                                     \
public:                                                                        \
    static constexpr std::string_view kTypeName = #Name;                       \
    std::string_view TypeName() const override { return kTypeName; }           \
    auto BehaviourSelf() const -> std::remove_cvref_t<decltype(*this)>*;       \
                                                                               \
private:
