/*
 * Runs an enemy as a chain of state routines that hand control to each other through
 * `currentState`. Start fills the references and launches StateLoop, which awaits the routine of
 * the current state; that routine polls the player's distance, writes the next state and returns.
 * The agent, animator and player are looked up through their references again after waits, and
 * most uses are skipped when the object is missing. The player's absence is expressed as an
 * infinite distance, so the state changes need no separate case for it.
 */
#include "npc/ai_enemy_with_attack.h"

#include <limits>

#include "platform/anim/animator.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"

namespace cb {

void AIEnemyWithAttack::Start() {
    SceneObject& self = gameObject();
    agent = self.GetComponent<NavMeshAgent>();
    animator = self.GetComponent<Animator>();
    if (!animator) animator = self.GetComponentInChildren<Animator>(true);
    // A player assigned beforehand is kept; the tag search only fills an empty reference.
    if (!player) player = world().FindWithTag("Player");
    if (!player)
        Warn(log(), "AIEnemyWithAttack: \"", self.name(),
             "\" finds no object tagged \"Player\"; it only wanders");
    wanderCenter = self.position();
    currentState = Wander;
    CB_FAIL_COND_MSG(!agent, log(), "AIEnemyWithAttack: \"", self.name(),
                     "\" has no navigation agent and stays where it is");
    StartRoutine(StateLoop(), "StateLoop");
}

// Infinity fails each `<=` test and passes each `>` test, so without a player Attack falls back to
// Chase and Chase to Wander. With a finite `seeDistance`, ChaseRoutine therefore returns before it
// dereferences `player`.
float AIEnemyWithAttack::PlayerDistance() const {
    const SceneObject* p = player.get();
    return p ? Distance(gameObject().position(), p->position())
             : std::numeric_limits<float>::infinity();
}

void AIEnemyWithAttack::SetBools(bool walking, bool attacking, bool running) {
    Animator* a = animator.get();
    if (!a) return;
    a->SetBool("isWalking", walking);
    a->SetBool("isAttacking", attacking);
    a->SetBool("isRun", running);
}

Vec3 AIEnemyWithAttack::GetRandomPoint(Vec3 center, float radius) {
    const Vec3 p = world().random().InsideUnitSphere() * radius + center;
    NavMeshHit hit;
    // The search starts from the random point, not from `center`, so the result can lie up to
    // twice `radius` away: with 500, a point 500 out may be moved 500 further.
    if (world().nav().SamplePosition(p, hit, radius, kAllAreas)) return hit.position;
    return center;
}

void AIEnemyWithAttack::NewWanderDestination() {
    if (NavMeshAgent* a = agent.get()) a->SetDestination(GetRandomPoint(wanderCenter, wanderRadius));
}

void AIEnemyWithAttack::FaceTarget() {
    const SceneObject* p = player.get();
    if (!p) return;
    SceneObject& self = gameObject();
    const Vec3 offset = p->position() - self.position();
    const Vec3 dir = offset.Magnitude() > 1e-5f ? offset.Normalized() : Vec3{};
    // Dropping the height keeps the enemy upright when the player stands higher or lower.
    const Quat look = Quat::LookRotation({dir.x, 0, dir.z});
    self.SetRotation(Slerp(self.rotation(), look, 5 * time().deltaTime));
}

Routine AIEnemyWithAttack::StateLoop() {
    for (;;) {
        switch (currentState) {
            case Wander: co_await WanderRoutine(); break;
            case Chase: co_await ChaseRoutine(); break;
            case Attack: co_await AttackRoutine(); break;
        }
        // This wait is needed even though the routines wait themselves: WanderRoutine returns at
        // once without an agent, and the loop would then spin inside a single frame.
        co_await NextFrame();
    }
}

Routine AIEnemyWithAttack::WanderRoutine() {
    NavMeshAgent* a = agent.get();
    if (!a) co_return;
    // Undoes the Stop that AttackRoutine gave the agent, which lasts beyond that state.
    a->Resume();
    NewWanderDestination();
    SetBools(true, false, false);
    for (;;) {
        if (currentState != Wander) co_return;
        const float d = PlayerDistance();
        // Attack is tested before sight because both can hold: at 1.5 with the default distances
        // the enemy goes straight to Attack.
        if (d <= attackDistance) {
            currentState = Attack;
            co_return;
        }
        if (d <= seeDistance) {
            currentState = Chase;
            co_return;
        }
        a = agent.get();
        if (a && !a->pathPending() && a->remainingDistance() < 0.5f) {
            // No distance is checked during this pause, so a player who comes near is noticed only
            // after it ends.
            co_await WaitSeconds(wanderWaitTime);
            NewWanderDestination();
        }
        co_await NextFrame();
    }
}

Routine AIEnemyWithAttack::ChaseRoutine() {
    if (NavMeshAgent* a = agent.get()) a->Resume();
    SetBools(false, false, true);
    for (;;) {
        if (currentState != Chase) co_return;
        const float d = PlayerDistance();
        if (d <= attackDistance) {
            currentState = Attack;
            co_return;
        }
        if (d > seeDistance) {
            currentState = Wander;
            co_return;
        }
        NavMeshAgent* a = agent.get();
        // The player stands where he stood: the path to him is still the one the agent has.
        if (a && !(a->hasPath() && a->destination() == player->position()))
            a->SetDestination(player->position());
        co_await NextFrame();
    }
}

Routine AIEnemyWithAttack::AttackRoutine() {
    if (NavMeshAgent* a = agent.get()) {
        a->Stop();
        a->stoppingDistance = 1;
    }
    if (Animator* an = animator.get()) {
        an->SetBool("isAttacking", false);
        an->SetBool("isRun", false);
    }
    FaceTarget();
    for (;;) {
        if (currentState != Attack) co_return;
        if (PlayerDistance() > attackDistance) {
            if (Animator* an = animator.get()) an->SetBool("isAttacking", false);
            currentState = Chase;
            co_return;
        }
        const float now = static_cast<float>(time().time);
        // The time of the last attack is a field, so leaving and re-entering Attack doesn't
        // shorten the cooldown: after an attack at 10.0 the next comes at 11.5 at the earliest,
        // with the default 1.5.
        if (now >= lastAttackTime + attackCooldown) {
            if (Animator* an = animator.get()) an->SetBool("isAttacking", true);
            log().Info("Attacking Player!");
            lastAttackTime = now;
            ++attacksMade;
        }
        co_await NextFrame();
    }
}

}  // namespace cb
