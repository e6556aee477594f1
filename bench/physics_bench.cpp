// Ray casts in the shared comparison scene (the scene a peer engine was measured on).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace cb {
namespace {

// A static floor box 100 x 1 x 100 m whose top is at y = 0, plus `boxes` static boxes of
// 2 x 4 x 2 m centred at y = 2 at seeded random x, z in [-48, 48].
void BuildRayScene(World& world, int boxes, uint32_t seed) {
    SceneObject* floor = world.CreateObject("Floor");
    floor->SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {100, 1, 100};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> xz(-48, 48);
    for (int i = 0; i < boxes; ++i) {
        SceneObject* o = world.CreateObject("Box");
        float x = xz(rng), z = xz(rng);
        o->SetPosition({x, 2, z});
        o->AddComponent<BoxCollider>()->size = {2, 4, 2};
    }
}

struct Ray {
    Vec3 origin, dir;
    float length;
};

// Rays from seeded random origins (x, z in [-45, 45], y = 1.6) to the origin plus
// (30 cos a, u, 30 sin a), a uniform in [0, 2 pi), u uniform in [-1.5, 0.5].
std::vector<Ray> MakeRays(int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> xz(-45, 45), angle(0, 2 * kPi), up(-1.5f, 0.5f);
    std::vector<Ray> rays;
    rays.reserve(count);
    for (int i = 0; i < count; ++i) {
        Vec3 o{xz(rng), 1.6f, xz(rng)};
        float a = angle(rng);
        Vec3 d{30 * std::cos(a), up(rng), 30 * std::sin(a)};
        rays.push_back({o, d.Normalized(), d.Magnitude()});
    }
    return rays;
}

// One iteration is one ray: first hit against every layer.
void BM_RaycastScene(benchmark::State& state) {
    World world;
    BuildRayScene(world, static_cast<int>(state.range(0)), 12345);
    std::vector<Ray> rays = MakeRays(8192, 777);
    PhysicsWorld& physics = world.physics();
    world.Step();  // everything live and synced
    size_t i = 0;
    int64_t hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        const Ray& r = rays[i];
        i = (i + 1) & (rays.size() - 1);
        hits += physics.Raycast(r.origin, r.dir, hit, r.length, kAllLayers);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_fraction"] =
        benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RaycastScene)->Arg(200)->Arg(2000);

}  // namespace
}  // namespace cb
