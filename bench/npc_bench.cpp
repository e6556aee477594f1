// NPC frame costs on a 100 m navigation mesh: the wandering enemies with their agents while
// the player walks among them, the guards choosing targets and testing sight, and one
// closest-target query of the registry. Frame benchmarks report `allocs_per_frame`.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "npc/ai.h"
#include "npc/ai_enemy_with_attack.h"
#include "npc/kit/camera_control.h"
#include "npc/kit/character_damage.h"
#include "npc/kit/fps_rigid_body_walker.h"
#include "npc/kit/npc_attack.h"
#include "npc/kit/npc_layers.h"
#include "npc/kit/npc_registry.h"
#include "npc/kit/player_weapons.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"

namespace cb {
namespace {

constexpr float kFrame = 1.f / 60.f;

// A 100 m x 100 m walkable floor and its mesh.
void Floor(World& w) {
    SceneObject* floor = w.CreateObject("Floor");
    floor->SetPosition({0, -0.5f, 0});
    auto* box = floor->AddComponent<BoxCollider>();
    box->size = {100, 1, 100};
    box->navigation = NavContribution::Walkable;
    w.nav().Rebuild();
}

// The kit player: capsule, stance walker, camera with CameraControl, a pistol.
SceneObject* Player(World& w) {
    w.BeginBatch();
    SceneObject* p = w.CreateObject("Player");
    p->SetTag("Player");
    p->SetLayer(npc_layers::kPlayer);
    auto* cc = p->AddComponent<CharacterController>();
    cc->height = 1.8f;
    cc->radius = 0.35f;
    cc->center = {0, 0.9f, 0};
    SceneObject* cam = w.CreateObject("Camera", p);
    cam->SetLocalPosition({0, 1.65f, 0});
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    SceneObject* weapons = w.CreateObject("Weapons", cam);
    auto* gun = w.CreateObject("Pistol", weapons)->AddComponent<WeaponBehavior>();
    gun->aimFrom = cam;
    gun->shooter = p;
    weapons->AddComponent<PlayerWeapons>();
    auto* control = cam->AddComponent<CameraControl>();
    control->playerObj = p;
    control->weaponObj = weapons;
    p->AddComponent<FPSRigidBodyWalker>()->cameraObj = cam;
    p->AddComponent<CharacterDamage>()->destroyOnDeath = false;
    w.EndBatch();
    return p;
}

std::shared_ptr<const AnimatorController> Anims() {
    AnimatorControllerDef def;
    def.AddInt("AnimState");
    def.AddTrigger("Attack");
    def.AddBool("isWalking");
    def.AddBool("isRun");
    def.AddBool("isAttacking");
    def.AddState("Idle", 1, true);
    return AnimatorController::Create(std::move(def));
}

std::vector<Vec3> PointsOnMesh(World& w, int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> xz(-48, 48);
    std::vector<Vec3> out;
    NavMeshHit hit;
    while (static_cast<int>(out.size()) < count)
        if (w.nav().SamplePosition({xz(rng), 0, xz(rng)}, 1, hit)) out.push_back(hit.position);
    return out;
}

// The player walks a 30 m circle round the middle at 3 m/s.
void WalkPlayer(SceneObject* player, double t) {
    const float a = static_cast<float>(t) * 0.1f;
    player->SetPosition({30 * std::cos(a), 0, 30 * std::sin(a)});
}

// One iteration is one frame of N wandering enemies (agents, state loops, animators).
void BM_WanderEnemies(benchmark::State& state) {
    World w;
    Floor(w);
    SceneObject* player = Player(w);
    const int n = static_cast<int>(state.range(0));
    auto anims = Anims();
    const std::vector<Vec3> at = PointsOnMesh(w, n, 11);
    w.BeginBatch();
    for (int i = 0; i < n; ++i) {
        SceneObject* o = w.CreateObject("Enemy");
        o->SetPosition(at[static_cast<size_t>(i)]);
        o->AddComponent<NavMeshAgent>();
        o->AddComponent<Animator>(anims);
        auto* e = o->AddComponent<AIEnemyWithAttack>();
        e->wanderRadius = 12;
        e->player = player;
    }
    w.EndBatch();
    w.log().Clear();  // before the settling, which logs the first attacks' line
    for (int i = 0; i < 600; ++i) {  // ten seconds to settle into wandering and chasing
        WalkPlayer(player, w.time().time);
        w.Step(kFrame);
    }
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        WalkPlayer(player, w.time().time);
        w.Step(kFrame);
    }
    bench::ReportAllocations(state, bench::AllocationCount() - before);
    int chasing = 0, attacking = 0;
    for (AIEnemyWithAttack* e : w.FindObjectsOfType<AIEnemyWithAttack>()) {
        chasing += e->currentState == AIEnemyWithAttack::Chase;
        attacking += e->currentState == AIEnemyWithAttack::Attack;
    }
    state.counters["chasing"] = chasing;
    state.counters["attacking"] = attacking;
}
BENCHMARK(BM_WanderEnemies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One iteration is one frame of N guards of the three factions standing watch across the
// floor, choosing targets among each other and the player, testing sight, turning and
// shooting (their shots deal no damage, so the fight goes on).
void BM_NPCPerception(benchmark::State& state) {
    World w;
    Floor(w);
    SceneObject* player = Player(w);
    player->SetPosition({0, 0, 0});
    w.CreateObject("NPC Manager")->AddComponent<NPCRegistry>();
    const int n = static_cast<int>(state.range(0));
    auto anims = Anims();
    const std::vector<Vec3> at = PointsOnMesh(w, n, 23);
    for (int i = 0; i < n; ++i) {
        w.BeginBatch();
        SceneObject* o = w.CreateObject("Guard" + std::to_string(i));
        o->SetLayer(npc_layers::kNpc);
        o->SetPosition(at[static_cast<size_t>(i)]);
        o->SetEulerAngles({0, static_cast<float>((i * 37) % 360), 0});
        auto* body = o->AddComponent<CapsuleCollider>();
        body->radius = 0.4f;
        body->height = 1.8f;
        body->center = {0, 0.9f, 0};
        o->AddComponent<NavMeshAgent>();
        o->AddComponent<Animator>(anims);
        o->AddComponent<NPCAttack>()->damage = 0;
        o->AddComponent<CharacterDamage>();
        AI* ai = o->AddComponent<AI>();
        ai->factionNum = 1 + i % 3;
        ai->eyeHeight = 1.6f;
        w.EndBatch();
    }
    for (int i = 0; i < 600; ++i) w.Step(kFrame);
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) w.Step(kFrame);
    bench::ReportAllocations(state, bench::AllocationCount() - before);
    int fighting = 0;
    for (AI* ai : w.FindObjectsOfType<AI>()) fighting += ai->target ? 1 : 0;
    state.counters["with_target"] = fighting;
}
BENCHMARK(BM_NPCPerception)->Arg(200)->Unit(benchmark::kMillisecond);

// One iteration is one closest-target query among N registered NPCs of mixed factions.
void BM_RegistryClosest(benchmark::State& state) {
    World w;
    Floor(w);
    Player(w)->SetPosition({200, 0, 200});  // out of every query's range
    auto* registry = w.CreateObject("NPC Manager")->AddComponent<NPCRegistry>();
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> xz(-50, 50);
    std::vector<AI*> npcs;
    w.BeginBatch();
    for (int i = 0; i < n; ++i) {
        // No agents: the NPCs stay inert, only the registry's query is measured.
        SceneObject* o = w.CreateObject("N");
        o->SetPosition({xz(rng), 0, xz(rng)});
        AI* ai = o->AddComponent<AI>();
        ai->factionNum = 1 + i % 3;
        npcs.push_back(ai);
    }
    w.EndBatch();
    w.Step(kFrame);  // registration
    registry->Refresh();
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        AI* npc = npcs[i % npcs.size()];
        npc->target.reset();
        registry->FindClosestTarget(&npc->gameObject(), npc, npc->gameObject().position(), 30,
                                    npc->factionNum);
        found += npc->target ? 1 : 0;
        ++i;
    }
    state.counters["found"] =
        benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RegistryClosest)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb
