// The engine's bookkeeping is out of game code's reach; game code reads it through queries.
#include <gtest/gtest.h>

#include "platform/core/world.h"

namespace cb {
namespace {

// Each is true when code outside the engine could name the member.
template <class B>
constexpr bool kBehaviourStarted = requires(B& b) {
    // The template parameter makes this check dependent, so a member that can't be reached gives
    // false. Written with a concrete type outside a template, the same access would stop the
    // build.
    b.started_;
};
template <class B>
constexpr bool kBehaviourUpdateSlot = requires(B& b) {
    b.update_index_;
};
template <class B>
constexpr bool kBehaviourRoutines = requires(B& b) {
    b.routines_;
};
template <class B>
constexpr bool kBehaviourEngineHook = requires(B& b) {
    b.EngineEnable();
};
template <class C>
constexpr bool kComponentLive = requires(C& c) {
    c.live_;
};
template <class W>
constexpr bool kWorldAddUpdate = requires(W& w, GameBehaviour* b) {
    w.AddUpdate(b);
};
template <class W>
constexpr bool kWorldAddTick = requires(W& w, Tickable* t) {
    // A call with unsuitable arguments also gives false, so the argument types here must keep
    // matching the real signature for the result to speak about access.
    w.AddTick(TickStage::PreUpdate, t);
};
template <class W>
constexpr bool kWorldRegisterObject = requires(W& w, SceneObject* o) {
    w.RegisterObject(o);
};
template <class W>
constexpr bool kWorldBatch = requires(W& w) {
    w.batch_objects_;
};

// The probe itself sees what is public.
template <class B>
constexpr bool kBehaviourStartedQuery = requires(B& b) {
    b.started();
};
// The positive control: if the probe technique gave false for everything, the negated assertions
// below would all hold without proving anything, and this one would fail.
static_assert(kBehaviourStartedQuery<GameBehaviour>);
template <class O>
constexpr bool kObjectDestroyNow = requires(O& o) {
    o.DestroyNow();
};
template <class O>
constexpr bool kObjectAttach = requires(O& o) {
    o.Attach(nullptr);
};
template <class S>
constexpr bool kSceneRoots = requires(S& s) {
    s.roots_;
};

// These are checked at compile time, so making one of the members public stops the build. A
// renamed member reads as false as well, so a rename has to be carried into its probe.
static_assert(!kBehaviourStarted<GameBehaviour>);
static_assert(!kBehaviourUpdateSlot<GameBehaviour>);
static_assert(!kBehaviourRoutines<GameBehaviour>);
static_assert(!kBehaviourEngineHook<GameBehaviour>);
static_assert(!kComponentLive<Component>);
static_assert(!kWorldAddUpdate<World>);
static_assert(!kWorldAddTick<World>);
static_assert(!kWorldRegisterObject<World>);
static_assert(!kWorldBatch<World>);
static_assert(!kObjectDestroyNow<SceneObject>);
static_assert(!kObjectAttach<SceneObject>);
static_assert(!kSceneRoots<Scene>);

class Waiter : public GameBehaviour {
    CB_BEHAVIOUR(Waiter)
public:
    // Starting the routine in Start ties both queries to the first step: before it they give false
    // and 0, after it true and 1.
    void Start() override { StartRoutine(Wait(), "Wait"); }
    Routine Wait() { co_await WaitSeconds{1}; }
};

TEST(EngineAccessTest, QueriesReportWhatTheEngineKeeps) {
    World world;
    Waiter* w = world.CreateObject("W")->AddComponent<Waiter>();
    EXPECT_FALSE(w->started());
    EXPECT_EQ(w->RunningRoutineCount(), 0);
    world.Step();
    EXPECT_TRUE(w->started());
    EXPECT_EQ(w->RunningRoutineCount(), 1);
    // 1.2 s is past the 1 s wait, so the routine has run to its end and is no longer counted.
    world.RunFor(1.2f);
    EXPECT_EQ(w->RunningRoutineCount(), 0);
}

}  // namespace
}  // namespace cb
