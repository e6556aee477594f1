// Frame dispatch and routine scheduling costs of the engine core.
#include <benchmark/benchmark.h>

#include "platform/core/world.h"

namespace cb {
namespace {

class Counter : public GameBehaviour {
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

}  // namespace
}  // namespace cb
