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
// Each behaviour keeps one table of named operations (no argument, one int, or one string).
// The table serves delayed calls (Invoke), button bindings in content and scenario scripts.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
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

    // The behaviour's type name as scenario scripts and logs use it ("GameManager").
    [[nodiscard]] virtual std::string_view TypeName() const { return "GameBehaviour"; }

    // --- named operations --------------------------------------------------------------------
    void RegisterOp(std::string name, std::function<void()> fn);
    void RegisterOp(std::string name, std::function<void(int)> fn);
    void RegisterOp(std::string name, std::function<void(const std::string&)> fn);
    // Convenience for member functions: Op("UpdateScore", &GameManager::UpdateScore).
    template <class T>
    void Op(std::string name, void (T::*fn)()) {
        RegisterOp(std::move(name), std::function<void()>([this, fn] { (static_cast<T*>(this)->*fn)(); }));
    }
    template <class T>
    void Op(std::string name, void (T::*fn)(int)) {
        RegisterOp(std::move(name),
                   std::function<void(int)>([this, fn](int v) { (static_cast<T*>(this)->*fn)(v); }));
    }
    template <class T>
    void Op(std::string name, void (T::*fn)(const std::string&)) {
        RegisterOp(std::move(name), std::function<void(const std::string&)>(
                                        [this, fn](const std::string& v) { (static_cast<T*>(this)->*fn)(v); }));
    }
    [[nodiscard]] bool HasOp(std::string_view name) const;
    // Run an operation by name. Returns false (and does nothing) when no operation of that
    // name takes that kind of argument. An operation without argument also accepts a call
    // with an argument (the argument is dropped), as a button would.
    bool CallOp(std::string_view name);
    bool CallOp(std::string_view name, int value);
    bool CallOp(std::string_view name, const std::string& value);

    // --- delayed calls (scaled seconds) ------------------------------------------------------
    // Survive deactivation, die with the object. Unknown names do nothing when due.
    void Invoke(std::string_view name, float delay);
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
    [[nodiscard]] SceneObject& gameObject() const { return *object(); }

    // --- engine side ---------------------------------------------------------------------------
    void EngineCreate() override;
    void EngineEnable() override;
    void EngineDisable() override;
    void EngineDestroy() override;

    bool started_ = false;   // internal: Start has run
    bool has_update_ = true;       // internal: cleared by the base Update
    bool has_late_update_ = true;  // internal: cleared by the base LateUpdate
    int update_index_ = -1;  // internal: slot in the world's update list
    int late_index_ = -1;    // internal: slot in the world's after-frame list
    int start_index_ = -1;   // internal: slot in the world's pending-start list
    std::vector<RoutineState*> routines_;  // internal: running routines
    std::vector<struct InvokeEntry*> invokes_;  // internal: pending delayed calls

private:
    struct OpEntry {
        std::string name;
        std::function<void()> none;
        std::function<void(int)> integer;
        std::function<void(const std::string&)> text;
    };
    OpEntry* FindOp(std::string_view name);
    const OpEntry* FindOp(std::string_view name) const;
    OpEntry& OpSlot(std::string name);
    std::vector<OpEntry> ops_;
    friend class World;
};

}  // namespace cb

// Gives a behaviour its type name for scripts and logs:
//   class GameManager : public GameBehaviour { CB_BEHAVIOUR(GameManager) ... };
#define CB_BEHAVIOUR(Name)                                                     \
public:                                                                        \
    static constexpr std::string_view kTypeName = #Name;                       \
    std::string_view TypeName() const override { return kTypeName; }           \
                                                                               \
private:
