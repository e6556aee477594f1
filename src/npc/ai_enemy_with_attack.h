#pragma once
// AIEnemyWithAttack: a small enemy on the navigation mesh that wanders between random points
// around where it started, chases the player who comes within `seeDistance` and attacks within
// `attackDistance`, at most once per `attackCooldown`. It deals no damage itself: an attack is
// the animation bool "isAttacking" and the log line "Attacking Player!". Its animator has the
// bools "isWalking", "isRun" and "isAttacking".
//
// One state loop runs for its life: the routine of `currentState` runs until the state
// changes, then the loop waits a frame and starts the next one. Distances are straight 3D
// distances between the enemy's and the player's positions; with no player in the scene the
// enemy only wanders.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Animator;
class NavMeshAgent;

class AIEnemyWithAttack : public GameBehaviour {
    CB_BEHAVIOUR(AIEnemyWithAttack)
    CB_OPS(AIEnemyWithAttack, FaceTarget)
public:
    enum AIState { Wander = 0, Chase = 1, Attack = 2 };

    // --- tuning (scene) ------------------------------------------------------------------
    float wanderRadius = 500;   // metres around `wanderCenter`; also the mesh search distance
    float seeDistance = 10;     // chases within this distance
    float attackDistance = 2;   // attacks within this distance
    float wanderWaitTime = 2;   // seconds of pause at each wander point
    float attackCooldown = 1.5f;  // seconds between attacks
    float lastAttackTime = 0;     // game seconds of the last attack

    // --- references ----------------------------------------------------------------------
    Ref<NavMeshAgent> agent;
    Ref<Animator> animator;
    Ref<SceneObject> player;  // scene, or the object tagged "Player"
    Vec3 wanderCenter;
    AIState currentState = Wander;

    // --- state for the level and tests -----------------------------------------------------
    int attacksMade = 0;

    void Start() override;

    // A random point within `radius` of `center`, moved to the nearest navigation-mesh point
    // within `radius`; `center` itself when the mesh has none there.
    Vec3 GetRandomPoint(Vec3 center, float radius);
    // One turning step toward the player.
    void FaceTarget();

    Routine StateLoop();
    Routine WanderRoutine();
    Routine ChaseRoutine();
    Routine AttackRoutine();

private:
    [[nodiscard]] float PlayerDistance() const;
    void SetBools(bool walking, bool attacking, bool running);
    void NewWanderDestination();
};

}  // namespace cb
