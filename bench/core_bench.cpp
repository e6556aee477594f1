// Frame dispatch and routine scheduling costs of the engine core.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

class Counter : public GameBehaviour {
    CB_BEHAVIOUR(Counter)
public:
    void Update() override { ++ticks; }
    int ticks = 0;
};

// One frame of N enabled behaviours with a trivial per-frame hook.
void BM_FrameDispatch(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) world.CreateObject("B")->AddComponent<Counter>();
    world.Step();  // first frame runs the Start hooks
    for (auto _ : state) world.Step();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000);

Routine LongSleep() { co_await WaitSeconds(1e9f); }

// One frame while N routines sleep on scaled waits that are not due.
void BM_SleepingRoutines(benchmark::State& state) {
    World world;
    auto* host = world.CreateObject("Host")->AddComponent<Counter>();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) host->StartRoutine(LongSleep());
    world.Step();
    for (auto _ : state) world.Step();
    state.counters["asleep"] = n;
}
BENCHMARK(BM_SleepingRoutines)->Arg(100000);

Routine FrameLoop() {
    for (;;) co_await NextFrame();
}

// N routines resumed from one-frame waits in one frame; one iteration is one resume.
void BM_RoutineResume(benchmark::State& state) {
    World world;
    auto* host = world.CreateObject("Host")->AddComponent<Counter>();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) host->StartRoutine(FrameLoop());
    world.Step();
    int64_t resumes = 0;
    while (state.KeepRunningBatch(n)) {
        world.Step();
        resumes += n;
    }
    state.SetItemsProcessed(resumes);
}
BENCHMARK(BM_RoutineResume)->Arg(10000);

// A behaviour with a table the size of the game's larger ones; the operation called is the
// last one of the table, the worst case of a lookup by name.
class Operations : public GameBehaviour {
    CB_BEHAVIOUR(Operations)
    CB_OP_TABLE(Operations, CB_OP_AS("Functions", Text), CB_OP_AS("HealthStatus", Plain),
                CB_OP_AS("HealthRecover", Plain), CB_OP_AS("HealthRecoverRewarded", Plain),
                CB_OP_AS("activeenergy", Plain), CB_OP_AS("_CollectObjects", Plain),
                CB_OP_AS("SaleTreasue", Plain), CB_OP_AS("UpdateScore", Plain),
                CB_OP_AS("clearsaleamount", Plain), CB_OP_AS("AnimalKillUpdateScore", Plain),
                CB_OP_AS("UpdateScoreNow", Plain), CB_OP_AS("DoubleReward", Plain),
                CB_OP_AS("FailNow", Plain), CB_OP_AS("caught", Plain),
                CB_OP_AS("NextChapter", Plain), CB_OP_AS("DirectMode", Plain),
                CB_OP_AS("Mode_Set", Number), CB_OP_AS("RestartMe", Plain),
                CB_OP_AS("Home", Plain), CB_OP_AS("SelectWeaponGP", Number),
                CB_OP_AS("WeaponSelectGP", Plain), CB_OP_AS("StartCutscene", Plain),
                CB_OP_AS("FinishCut", Plain), CB_OP_AS("Dead", Plain), CB_OP_AS("nowon", Plain))
public:
    void Plain() { ++calls; }
    void Number(int v) { calls += v; }
    void Text(const std::string& s) { calls += static_cast<int64_t>(s.size()); }
    int64_t calls = 0;
};

// One call by name (no argument) into a table of 25 operations.
void BM_NamedCall(benchmark::State& state) {
    World world;
    auto* ops = world.CreateObject("Ops")->AddComponent<Operations>();
    for (auto _ : state) ops->CallOp("nowon");
    benchmark::DoNotOptimize(ops->calls);
}
BENCHMARK(BM_NamedCall);

// One button click whose binding passes a string to an operation of a table of 25.
void BM_ButtonCall(benchmark::State& state) {
    World world;
    auto* ops = world.CreateObject("Ops")->AddComponent<Operations>();
    auto* button = world.CreateObject("Resume")->AddComponent<Button>();
    button->onClick.Bind(ops, "Functions", std::string("ResumeCall"));
    for (auto _ : state) button->Click();
    benchmark::DoNotOptimize(ops->calls);
}
BENCHMARK(BM_ButtonCall);

// One frame in which N repeating delayed calls fall due (each a named call on its owner). Their
// rate is below a frame, so each runs once a frame (a call due again within the pass waits for
// the next frame).
void BM_InvokesDue(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    std::vector<Operations*> hosts;
    for (int i = 0; i < n; ++i) {
        hosts.push_back(world.CreateObject("Ops")->AddComponent<Operations>());
        hosts.back()->InvokeRepeating("nowon", 0, 0.001f);
    }
    world.Step();
    for (auto _ : state) world.Step();
    int64_t calls = 0;
    for (const Operations* h : hosts) calls += h->calls;
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["calls/frame"] = static_cast<double>(calls) / (state.iterations() + 1);
}
BENCHMARK(BM_InvokesDue)->Arg(1000);

}  // namespace
}  // namespace cb
