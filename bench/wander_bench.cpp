// Wandering, chasing and attacking enemies under a peer engine's rules, so the two can be
// compared like for like (the game's own enemy, AIEnemyWithAttack, keeps the game's rules and
// is measured in npc_bench.cpp).
//
// The peer's scene: a 100 m square floor of 2 m cells with 15 % of them cut out, the rest all
// joined edge to edge; a player walking a 20 m circle round the middle at 3 m/s; each enemy
// wanders to random points in a 10 m disc round its start at 2 m/s, chases the player within
// 8 m at 3.5 m/s (its path re-planned every 0.5 s), attacks within 1.5 m at most every 1.5 s,
// goes back to chasing beyond 1.5 m and to wandering beyond 12 m. One iteration is one frame;
// the counters are the mean number of enemies in each state per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "alloc_counter.h"
#include "platform/core/world.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"

namespace cb {
namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kCells = 50;       // per side
constexpr float kCell = 2.f;     // metres
constexpr float kHoles = 0.15f;  // of the cells

// Cuts a seeded 15 % of the cells, each only if the rest stays joined edge to edge.
std::vector<bool> CutCells(uint32_t seed) {
    const int n = kCells * kCells;
    std::vector<bool> solid(static_cast<size_t>(n), true);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, n - 1);
    const int want = static_cast<int>(std::lround(n * kHoles));
    std::vector<int> stack;
    std::vector<bool> seen;
    auto joined = [&](int kept) {
        seen.assign(static_cast<size_t>(n), false);
        int start = -1;
        for (int i = 0; i < n && start < 0; ++i)
            if (solid[static_cast<size_t>(i)]) start = i;
        stack.assign(1, start);
        seen[static_cast<size_t>(start)] = true;
        int reached = 0;
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            ++reached;
            const int x = c % kCells, z = c / kCells;
            const int next[4][2] = {{x - 1, z}, {x + 1, z}, {x, z - 1}, {x, z + 1}};
            for (const auto& q : next) {
                if (q[0] < 0 || q[0] >= kCells || q[1] < 0 || q[1] >= kCells) continue;
                const auto k = static_cast<size_t>(q[1] * kCells + q[0]);
                if (solid[k] && !seen[k]) {
                    seen[k] = true;
                    stack.push_back(static_cast<int>(k));
                }
            }
        }
        return reached == kept;
    };
    int cut = 0;
    while (cut < want) {
        const auto c = static_cast<size_t>(pick(rng));
        if (!solid[c]) continue;
        solid[c] = false;
        if (joined(n - cut - 1)) ++cut;
        else solid[c] = true;
    }
    return solid;
}

void BuildCellFloor(World& world) {
    const std::vector<bool> solid = CutCells(2203);
    auto mesh = std::make_shared<Mesh>();
    const float half = kCells * kCell * 0.5f;
    for (int cz = 0; cz < kCells; ++cz)
        for (int cx = 0; cx < kCells; ++cx) {
            if (!solid[static_cast<size_t>(cz * kCells + cx)]) continue;
            const float x0 = -half + cx * kCell, z0 = -half + cz * kCell;
            mesh->AppendQuad({x0, 0, z0}, {x0, 0, z0 + kCell}, {x0 + kCell, 0, z0 + kCell},
                             {x0 + kCell, 0, z0});
        }
    SceneObject* floor = world.CreateObject("Cells");
    auto* mc = floor->AddComponent<MeshCollider>();
    mc->mesh = mesh;
    mc->navigation = NavContribution::Walkable;
    world.nav().Rebuild();
}

// How many enemies are in each state, kept up to date by the enemies as they change state.
struct StateCounts {
    int wander = 0, chase = 0, attack = 0;
    int64_t attacks = 0;
};

class PeerRulesEnemy : public GameBehaviour {
    CB_BEHAVIOUR(PeerRulesEnemy)
public:
    enum State { Wander, Chase, Attack };
    static constexpr float kWanderRadius = 10, kWanderSpeed = 2;
    static constexpr float kChaseWithin = 8, kChaseSpeed = 3.5f, kReplanEvery = 0.5f;
    static constexpr float kLoseBeyond = 12;
    static constexpr float kAttackWithin = 1.5f, kAttackCooldown = 1.5f;

    SceneObject* player = nullptr;
    StateCounts* counts = nullptr;

    void Start() override {
        agent_ = gameObject().GetComponent<NavMeshAgent>();
        home_ = gameObject().position();
        ++counts->wander;
        EnterWander();
    }

    void Update() override {
        const double now = time().time;
        const float d = Distance(gameObject().position(), player->position());
        switch (state_) {
            case Wander:
                if (d <= kChaseWithin) {
                    Move(Chase);
                    EnterChase(now);
                } else if (!agent_->hasPath() || agent_->remainingDistance() < 0.5f) {
                    NextWanderPoint();
                }
                break;
            case Chase:
                if (d <= kAttackWithin) {
                    Move(Attack);
                    agent_->Stop();
                } else if (d > kLoseBeyond) {
                    Move(Wander);
                    EnterWander();
                } else if (now >= replan_at_) {
                    agent_->SetDestination(player->position());
                    replan_at_ = now + kReplanEvery;
                }
                break;
            case Attack:
                if (d > kAttackWithin) {
                    Move(Chase);
                    EnterChase(now);
                } else if (now >= last_attack_ + kAttackCooldown) {
                    last_attack_ = now;
                    ++counts->attacks;
                }
                break;
        }
    }

private:
    void Move(State to) {
        (state_ == Wander ? counts->wander : state_ == Chase ? counts->chase : counts->attack)--;
        (to == Wander ? counts->wander : to == Chase ? counts->chase : counts->attack)++;
        state_ = to;
    }
    void EnterWander() {
        agent_->Resume();
        agent_->speed = kWanderSpeed;
        NextWanderPoint();
    }
    void EnterChase(double now) {
        agent_->Resume();
        agent_->speed = kChaseSpeed;
        agent_->SetDestination(player->position());
        replan_at_ = now + kReplanEvery;
    }
    void NextWanderPoint() {
        const Vec2 c = world().random().InsideUnitCircle();
        NavMeshHit hit;
        if (world().nav().SamplePosition(home_ + Vec3{c.x, 0, c.y} * kWanderRadius, kCell, hit))
            agent_->SetDestination(hit.position);
    }

    NavMeshAgent* agent_ = nullptr;
    Vec3 home_;
    State state_ = Wander;
    double replan_at_ = 0;
    double last_attack_ = -1e9;
};

// The player walks the 20 m circle at 3 m/s.
void WalkCircle(SceneObject* player, double t) {
    const float a = static_cast<float>(t) * (3.f / 20.f);
    player->SetPosition({20 * std::cos(a), 0, 20 * std::sin(a)});
}

void BM_WanderPeerRules(benchmark::State& state) {
    World w;
    BuildCellFloor(w);
    SceneObject* player = w.CreateObject("Player");
    WalkCircle(player, 0);
    StateCounts counts;
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> xz(-49, 49);
    w.BeginBatch();
    for (int placed = 0; placed < n;) {
        NavMeshHit hit;
        if (!w.nav().SamplePosition({xz(rng), 0, xz(rng)}, 1, hit)) continue;
        SceneObject* o = w.CreateObject("Enemy");
        o->SetPosition(hit.position);
        o->AddComponent<NavMeshAgent>();
        auto* e = o->AddComponent<PeerRulesEnemy>();
        e->player = player;
        e->counts = &counts;
        ++placed;
    }
    w.EndBatch();
    for (int i = 0; i < 300; ++i) {  // five seconds to spread into their states
        WalkCircle(player, w.time().time);
        w.Step(kFrame);
    }
    int64_t wander = 0, chase = 0, attack = 0;
    const int64_t attacks_before = counts.attacks;
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        WalkCircle(player, w.time().time);
        w.Step(kFrame);
        wander += counts.wander;
        chase += counts.chase;
        attack += counts.attack;
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - before) / frames;
    state.counters["wandering"] = static_cast<double>(wander) / frames;
    state.counters["chasing"] = static_cast<double>(chase) / frames;
    state.counters["attacking"] = static_cast<double>(attack) / frames;
    state.counters["attacks_per_frame"] = static_cast<double>(counts.attacks - attacks_before) / frames;
    state.counters["polygons"] = w.nav().polygonCount();
}
BENCHMARK(BM_WanderPeerRules)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cb
