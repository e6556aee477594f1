// The desktop view's models, on the CPU: what building every character's jointed figure and
// every prop's parts costs a frame, in the scenes that have the most of them (the NPC yard's
// guards, Mack and crawlers walking about; the dig cell's furniture and treasures; a horror
// level's furniture).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include "alloc_counter.h"
#include "app/desktop/models.h"
#include "app/scenario.h"
#include "content/content.h"
#include "platform/core/world.h"
#include "platform/fx/renderers.h"

namespace cb {
namespace {

struct Scene {
    explicit Scene(std::initializer_list<const char*> lines)
        : world(Options()), out(nullptr), runner((RegisterContent(world), world), out) {
        for (const char* line : lines)
            if (ScenarioResult r = runner.RunLine(line); r.exitCode != 0) {
                std::fprintf(stderr, "models benchmark: \"%s\" failed: %s\n", line,
                             r.message.c_str());
                std::abort();
            }
        for (SceneObject* o : world.objects())
            if (o && o->activeInHierarchy())
                for (const auto& c : o->components())
                    if (auto* r = dynamic_cast<Renderer*>(c.get()); r && r->enabled())
                        (desktop::IsCharacterBody(*r) ? bodies : others).push_back(r);
    }
    static WorldOptions Options() {
        WorldOptions o;
        o.settingsPath = ShippedSettingsPath();
        return o;
    }
    World world;
    std::ostream out;
    ScenarioRunner runner;
    std::vector<Renderer*> bodies, others;
};

// Every character's figure, once each: one iteration is one frame's worth.
void BM_CharacterFigures_NpcYard(benchmark::State& state) {
    Scene s({"load GamePlay_NPC", "wait 2"});
    if (s.bodies.empty()) {
        state.SkipWithError("no characters in the yard");
        return;
    }
    std::vector<desktop::ModelPart> parts;
    parts.reserve(64);
    const uint64_t before = bench::AllocationCount();
    size_t drawn = 0;
    for (auto _ : state) {
        drawn = 0;
        for (Renderer* body : s.bodies) {
            parts.clear();
            desktop::CharacterParts(*body, parts);
            drawn += parts.size();
        }
        benchmark::DoNotOptimize(parts.data());
    }
    state.counters["figures"] = static_cast<double>(s.bodies.size());
    state.counters["parts"] = static_cast<double>(drawn);
    bench::ReportAllocations(state, bench::AllocationCount() - before);
}
BENCHMARK(BM_CharacterFigures_NpcYard);

// Every renderer of the dig cell asked for its prop parts, as the view does each frame.
void BM_PropParts_DigCell(benchmark::State& state) {
    Scene s({"load GamePlayPrionDig", "wait 0.5"});
    std::vector<desktop::ModelPart> parts;
    parts.reserve(64);
    const uint64_t before = bench::AllocationCount();
    size_t props = 0;
    for (auto _ : state) {
        props = 0;
        for (Renderer* r : s.others) {
            parts.clear();
            props += desktop::PropParts(*r, parts) ? 1 : 0;
        }
        benchmark::DoNotOptimize(parts.data());
    }
    if (props == 0) state.SkipWithError("no props in the cell");
    state.counters["renderers"] = static_cast<double>(s.others.size());
    state.counters["props"] = static_cast<double>(props);
    bench::ReportAllocations(state, bench::AllocationCount() - before);
}
BENCHMARK(BM_PropParts_DigCell);

// The same in the horror level with the most furniture, the library: its book stacks, and the
// furniture turned to face into its room (which looks for the floor it stands on).
void BM_PropParts_HorrorLibrary(benchmark::State& state) {
    Scene s({"pref Currentlevel int 8", "load GamePlay_Horror", "wait 1"});
    std::vector<desktop::ModelPart> parts;
    parts.reserve(256);
    const uint64_t before = bench::AllocationCount();
    size_t props = 0, drawn = 0;
    for (auto _ : state) {
        props = drawn = 0;
        for (Renderer* r : s.others) {
            parts.clear();
            props += desktop::PropParts(*r, parts) ? 1 : 0;
            drawn += parts.size();
        }
        benchmark::DoNotOptimize(parts.data());
    }
    if (props == 0) state.SkipWithError("no props in the level");
    state.counters["renderers"] = static_cast<double>(s.others.size());
    state.counters["props"] = static_cast<double>(props);
    state.counters["parts"] = static_cast<double>(drawn);
    bench::ReportAllocations(state, bench::AllocationCount() - before);
}
BENCHMARK(BM_PropParts_HorrorLibrary);

}  // namespace
}  // namespace cb
