// Navigation bake, path queries and agents in the shared comparison scenes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/core/world.h"
#include "platform/nav/nav.h"
#include "platform/physics/collider.h"

namespace cb {
namespace {

// A 100 m x 100 m walkable floor with 200 box obstacles of 2 x 4 x 2 m (seeded positions).
void BuildBakeScene(World& world) {
    SceneObject* floor = world.CreateObject("Floor");
    floor->SetPosition({0, -0.5f, 0});
    auto* f = floor->AddComponent<BoxCollider>();
    f->size = {100, 1, 100};
    f->navigation = NavContribution::Walkable;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> xz(-48, 48);
    for (int i = 0; i < 200; ++i) {
        SceneObject* o = world.CreateObject("Obstacle");
        float x = xz(rng), z = xz(rng);
        o->SetPosition({x, 2, z});
        auto* b = o->AddComponent<BoxCollider>();
        b->size = {2, 4, 2};
        b->navigation = NavContribution::Obstacle;
    }
}

// A 100 m x 100 m floor of 2 m x 2 m cells of which a seeded 15 % are missing (holes).
void BuildHoledFloor(World& world) {
    auto mesh = std::make_shared<Mesh>();
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> u(0, 1);
    for (int cz = 0; cz < 50; ++cz)
        for (int cx = 0; cx < 50; ++cx) {
            if (u(rng) < 0.15f) continue;
            float x0 = -50 + cx * 2.f, z0 = -50 + cz * 2.f;
            mesh->AppendQuad({x0, 0, z0}, {x0, 0, z0 + 2}, {x0 + 2, 0, z0 + 2}, {x0 + 2, 0, z0});
        }
    SceneObject* floor = world.CreateObject("Cells");
    auto* mc = floor->AddComponent<MeshCollider>();
    mc->mesh = mesh;
    mc->navigation = NavContribution::Walkable;
}

// Seeded random points on the mesh.
std::vector<Vec3> PointsOnMesh(NavWorld& nav, int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> xz(-49, 49);
    std::vector<Vec3> out;
    NavMeshHit hit;
    while (static_cast<int>(out.size()) < count)
        if (nav.SamplePosition({xz(rng), 0, xz(rng)}, 1, hit)) out.push_back(hit.position);
    return out;
}

void BM_NavBake(benchmark::State& state) {
    World world;
    BuildBakeScene(world);
    for (auto _ : state) {
        bool ok = world.nav().Rebuild();
        benchmark::DoNotOptimize(ok);
    }
    state.counters["polygons"] = world.nav().polygonCount();
    state.counters["tiles"] = world.nav().tileCount();
}
// The bake runs on worker threads, so the main thread's CPU time would leave most of it out.
BENCHMARK(BM_NavBake)
    ->Name("BM_NavBake/100m")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One iteration is one query: polygon path and straight path with corners.
void BM_NavPath(benchmark::State& state) {
    World world;
    BuildHoledFloor(world);
    world.nav().Rebuild();
    std::vector<Vec3> pts = PointsOnMesh(world.nav(), 4096, 99);
    NavPath path;
    path.corners.reserve(256);
    size_t i = 0;
    int64_t complete = 0, corners = 0;
    for (auto _ : state) {
        int polys = 0;
        world.nav().CalculatePath(pts[i], pts[(i + 1) & 4095], path, polys);
        i = (i + 2) & 4095;
        complete += path.status == NavPathStatus::Complete;
        corners += static_cast<int64_t>(path.corners.size());
        benchmark::DoNotOptimize(path.corners.data());
    }
    state.SetItemsProcessed(state.iterations());
    double n = static_cast<double>(state.iterations());
    state.counters["complete"] = benchmark::Counter(static_cast<double>(complete) / n);
    state.counters["corners"] = benchmark::Counter(static_cast<double>(corners) / n);
    state.counters["polygons"] = world.nav().polygonCount();
}
BENCHMARK(BM_NavPath)->Name("BM_NavPath/100m");

// One iteration is one frame (World::Step) of 1000 agents walking paths across that mesh;
// an agent that arrives is sent on to its next point in the same frame loop.
void BM_NavAgents(benchmark::State& state) {
    World world;
    BuildHoledFloor(world);
    world.nav().Rebuild();
    const int n = 1000;
    std::vector<Vec3> pts = PointsOnMesh(world.nav(), 8192, 7);
    std::vector<NavMeshAgent*> agents;
    size_t next = 0;
    for (int i = 0; i < n; ++i) {
        SceneObject* o = world.CreateObject("Agent");
        o->SetPosition(pts[next++ & 8191]);
        auto* a = o->AddComponent<NavMeshAgent>();
        a->speed = 3.5f;
        a->SetDestination(pts[next++ & 8191]);
        agents.push_back(a);
    }
    world.Step();
    int64_t repaths = 0;
    for (auto _ : state) {
        world.Step(1.f / 60.f);
        for (NavMeshAgent* a : agents)
            if (a->remainingDistance() < 0.5f) {
                a->SetDestination(pts[next++ & 8191]);
                ++repaths;
            }
    }
    state.counters["agents"] = n;
    state.counters["repaths_per_frame"] =
        benchmark::Counter(static_cast<double>(repaths) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_NavAgents)->Name("BM_NavAgents/1000")->Unit(benchmark::kMillisecond);

// One iteration shuts or opens one of 50 obstacle patches on the holed floor while 100 agents
// walk: the patch's polygons switch and every walking agent finds its way again.
void BM_NavObstacleSwitch(benchmark::State& state) {
    World world;
    BuildHoledFloor(world);
    std::vector<Vec3> pts = PointsOnMesh(world.nav(), 4096, 21);
    std::vector<NavMeshObstacle*> gates;
    for (int i = 0; i < 50; ++i) {
        SceneObject* o = world.CreateObject("Gate");
        o->SetPosition(pts[static_cast<size_t>(i)]);
        auto* ob = o->AddComponent<NavMeshObstacle>();
        ob->center = {0, 1, 0};
        ob->size = {2, 2.4f, 0.5f};
        ob->SetEnabled(false);
        gates.push_back(ob);
    }
    world.nav().Rebuild();
    for (int i = 0; i < 100; ++i) {
        SceneObject* o = world.CreateObject("Agent");
        o->SetPosition(pts[static_cast<size_t>(100 + i)]);
        o->AddComponent<NavMeshAgent>()->SetDestination(pts[static_cast<size_t>(300 + i)]);
    }
    world.Step();
    size_t g = 0;
    for (auto _ : state) {
        NavMeshObstacle* gate = gates[g++ % gates.size()];
        gate->SetEnabled(!gate->enabled());
    }
    state.counters["shut"] = world.nav().shutPatchCount();
}
BENCHMARK(BM_NavObstacleSwitch)->Name("BM_NavObstacleSwitch/100agents")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb
