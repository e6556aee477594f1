// Whole-scene frame costs: one frame of a real content scene after it has settled, driven by
// the scripted player's inputs. Every scene benchmark reports `allocs_per_frame`, the heap
// allocations one frame makes (the benchmark binary counts operator new, malloc, calloc and
// realloc).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string_view>

#include "alloc_counter.h"
#include "app/scenario.h"
#include "content/content.h"
#include "content/dig_scene.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/terrain/terrain.h"
#include "platform/terrain/terrain_digger.h"

namespace cb {
namespace {

constexpr float kFrame = 1.f / 60.f;
// Game seconds a scene plays before it is timed: its first cycles (the train's first stop and
// voice, the menu's first adverts and their reports) grow the lists and pools they use to their
// size then, and a frame after that only reuses them.
constexpr int kWarmUpFrames = 30 * 60;

// A game world with the content registered, as the headless runner makes it, but with the
// progress store in memory so nothing is written.
struct Game {
    Game() : world(Options()), out(nullptr), runner((RegisterContent(world), world), out) {}
    static WorldOptions Options() {
        WorldOptions o;
        o.settingsPath = ShippedSettingsPath();
        return o;
    }
    // Runs script lines; a line that fails stops the program (a benchmark of a broken scene
    // would measure nothing).
    void Play(std::initializer_list<const char*> lines) {
        for (const char* line : lines) {
            ScenarioResult r = runner.RunLine(line);
            if (r.exitCode != 0) {
                std::fprintf(stderr, "scene benchmark: \"%s\" failed: %s\n", line,
                             r.message.c_str());
                std::abort();
            }
        }
    }
    World world;
    std::ostream out;  // no buffer: the play-by-play goes nowhere
    ScenarioRunner runner;
};

// The dig scene with the shovel in hand, the carpet folded and the digging kit ready, as a
// player has it when the digging starts.
std::unique_ptr<Game> DigScene() {
    auto g = std::make_unique<Game>();
    g->Play({"load GamePlayPrionDig", "wait 0.5", "look Prison_Bed", "press Interact", "frames 2",
             "look Carpet", "press Interact", "frames 2", "wait 2.5"});
    return g;
}

void Stand(World& world, Vec3 feet, float yaw, float camera_pitch) {
    SceneObject* body = world.FindWithTag("Player");
    SceneObject* cam = world.FindWithTag("MainCamera");
    body->SetPosition(feet);
    body->SetRotation(Quat::Euler(0, yaw, 0));
    cam->SetLocalRotation(Quat::Euler(camera_pitch, 0, 0));
}

// One iteration is one frame.
void RunFrames(benchmark::State& state, World& world) {
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) world.Step(kFrame);
    bench::ReportAllocations(state, bench::AllocationCount() - before);
}

// The player stands in the cell, no input.
void BM_DigSceneFrame_Idle(benchmark::State& state) {
    auto g = DigScene();
    Stand(g->world, dig_layout::kPlayerStart, 180, 10);
    g->Play({"wait 30"});
    RunFrames(state, g->world);
}

// The "Mouse X" that keeps a walker on a clockwise circle (seen from above): the heading is
// the circle's tangent, bent toward the circle by how far off it the player is.
float SteerOnCircle(const SceneObject& body, Vec3 centre, float radius, float look_speed) {
    Vec3 out = body.position() - centre;
    out.y = 0;
    const float off = out.Magnitude() - radius;
    out = out.Normalized();
    const Vec3 tangent{out.z, 0, -out.x};
    const Vec3 want = tangent - out * std::clamp(off * 4.f, -1.f, 1.f);
    const float yaw = std::atan2(want.x, want.z) * kRad2Deg;
    float turn = yaw - body.eulerAngles().y;
    turn = std::remainder(turn, 360.f);
    return std::clamp(turn / look_speed, -5.f, 5.f);
}

// Walking at full speed in circles of 0.7 m radius over the dig spot, through three shallow
// holes (one carve deep each) and the undug ground between them. The scripted player steers
// with "Mouse X" as a person would, so the circle stays where it is.
void BM_DigSceneFrame_Walk(benchmark::State& state) {
    auto g = DigScene();
    World& world = g->world;
    const Vec3 centre{0, 0, -1.2f};
    const float radius = 0.7f;
    Terrain* terrain = world.FindAny("Terrain")->GetComponent<Terrain>();
    for (Vec3 at : {centre + Vec3{radius, 0, 0}, centre - Vec3{radius, 0, 0},
                    centre + Vec3{0, 0, -radius}})
        terrain->Carve(at, 0.6f, 0.25f);
    // Facing -Z from the circle's east point: clockwise.
    Stand(world, centre + Vec3{radius, 0.02f, 0}, 180, 10);
    const SceneObject& body = *world.FindWithTag("Player");
    const float look_speed = 2.f;  // the walker's degrees per unit of "Mouse X"
    Input& input = world.input();
    input.SetAxis("Vertical", 1);
    auto frame = [&] {
        input.SetAxis("Mouse X", SteerOnCircle(body, centre, radius, look_speed));
        world.Step(kFrame);
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) frame();
    bench::ReportAllocations(state, bench::AllocationCount() - before);
    input.SetAxis("Vertical", 0);
    input.SetAxis("Mouse X", 0);
}

// The player stands with the camera aimed at his feet while the digging kit carves under him
// once a second, so he sinks into the hole it makes. One batch is one second (60 frames and
// one carve); the time is per frame. After four carves the hole is down to the bedrock: the
// ground is refilled and the player put back on it, untimed.
void BM_DigSceneFrame_Dig(benchmark::State& state) {
    auto g = DigScene();
    World& world = g->world;
    TerrainDigger* digger = TerrainDigger::instance.get();
    Terrain* terrain = world.FindAny("Terrain")->GetComponent<Terrain>();
    auto reset = [&] {
        terrain->terrainData->Fill(1.f);
        world.physics().SyncTransforms();
        Stand(world, dig_layout::kPlayerStart, 180, 89);
    };
    constexpr int kFramesPerSecond = 60;
    // One round of carves down to the bedrock first, untimed: the first carve makes the brush
    // and the lists the touches use.
    reset();
    g->Play({"wait 1"});
    for (int carve = 0; carve < 4; ++carve) {
        digger->RequestDig();
        for (int i = 0; i < kFramesPerSecond; ++i) world.Step(kFrame);
    }
    reset();
    for (int i = 0; i < kWarmUpFrames; ++i) world.Step(kFrame);
    uint64_t allocations = 0;
    int carves = 0;
    while (state.KeepRunningBatch(kFramesPerSecond)) {
        const uint64_t before = bench::AllocationCount();
        digger->RequestDig();
        for (int i = 0; i < kFramesPerSecond; ++i) world.Step(kFrame);
        allocations += bench::AllocationCount() - before;
        if (++carves % 4 == 0) {
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
    }
    bench::ReportAllocations(state, allocations);
    state.counters["carves"] = carves;
}

// The main menu, nobody touching it.
void BM_MenuSceneFrame(benchmark::State& state) {
    Game g;
    g.Play({"load MainMenu", "wait 30", "expect scene MainMenu"});
    RunFrames(state, g.world);
}

BENCHMARK(BM_DigSceneFrame_Idle)->Name("BM_DigSceneFrame/idle")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DigSceneFrame_Walk)->Name("BM_DigSceneFrame/walk")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DigSceneFrame_Dig)->Name("BM_DigSceneFrame/dig")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb
