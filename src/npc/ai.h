#pragma once
// AI: a non-player character on the navigation mesh. It stands watch at a post or patrols a
// waypoint route, follows the player on command, notices the player and other NPCs by sight
// and by hearing according to its faction, chases, turns and shoots.
//
// Perception and targeting (ai.cpp): set-up when activated, registration with the NPCRegistry
// on "NPC Manager" before the first frame (and the spawn-chance roll), the sight-and-hearing
// test CanSeeTarget, SearchTarget and ChangeFaction. The routines (ai_routines.cpp): SpawnNPC,
// StandWatch, Patrol, AttackTarget, Shoot, RotateTowards, travel and speed, footsteps, the
// model's yaw and the player's commands.
//
// Factions: 1 friend of the player, 2 enemy of the player and of faction 1, 3 enemy of
// everybody. Times are game seconds (scaled); distances metres; angles degrees.
//
// What it needs in its hierarchy: a NavMeshAgent, an Animator with the int "AnimState"
// (0 idle, 1 walk, 2 run, 3 shoot) and the trigger "Attack" (on `objectWithAnims`), an
// NPCAttack and a CharacterDamage. The player is found through the CameraControl on the main
// camera; the registry through the object "NPC Manager". Any of these may be missing: the step
// that needs it is skipped.

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/physics/physics.h"

namespace cb {

class Animator;
class CharacterController;
class CharacterDamage;
class Collider;
class FPSRigidBodyWalker;
class NavMeshAgent;
class NPCAttack;
class NPCRegistry;
class NPCSpawner;
class PlayerWeapons;
class WaypointGroup;
class WeaponBehavior;

class AI : public GameBehaviour {
    CB_BEHAVIOUR(AI)
    CB_OPS(AI, CommandNPC, SpawnNPC, ChangeFaction, CanSeeTarget, SearchTarget, InitializeAnim)
    CB_FIELDS(AI, targetVisible, heardPlayer, heardTarget, pursueTarget, sightBlocked,
              playerIsBehind, targetDistance, timeout, factionNum, followPlayer, orderedMove,
              standWatch, huntPlayer, listenRange, attackRange, attackRangeAmt, TargetIsPlayer,
              TargetIsLean)
public:
    // --- references found at set-up --------------------------------------------------------
    bool spawned = false;  // set by a spawner before activation: the spawner starts the NPC
    Ref<SceneObject> playerObj;
    Ref<SceneObject> playerTransform;
    Ref<SceneObject> NPCMgrObj;
    Ref<FPSRigidBodyWalker> FPSWalker;
    Ref<NPCAttack> NPCAttackComponent;
    Ref<PlayerWeapons> PlayerWeaponsComponent;
    Ref<WeaponBehavior> WeaponBehaviorComponent;  // refreshed by the hearing test
    Ref<CharacterDamage> CharacterDamageComponent;
    Ref<NPCRegistry> NPCRegistryComponent;
    Ref<AI> TargetAIComponent;  // the target's AI when the target is another NPC
    Ref<NavMeshAgent> agent;
    std::vector<Ref<Collider>> colliders;  // every collider in the NPC's hierarchy
    bool collisionState = false;  // collisions with the player's capsule switched off
    Ref<Animator> AnimatorComponent;

    // --- tuning (scene) ----------------------------------------------------------------------
    Ref<SceneObject> objectWithAnims;  // the model with the Animator; the own object when unset
    float randomSpawnChance = 1;  // chance of staying in the level at start [Limit: 0..1]
    float runSpeed = 6;           // metres per second
    float walkSpeed = 1;
    float speedAmt = 1;           // speed chosen for the next move
    float lastRunTime = 0;
    float idleYaw = 0, movingYaw = 0;  // the model's local yaw standing and moving, degrees
    float yawAmt = 0;
    int factionNum = 1;
    bool playerAttacked = false;  // set when the player hurts it (CharacterDamage)
    float attackedTime = -16;     // when it was last hurt
    Ref<SceneObject> myTransform;
    Vec3 upVec = Vec3::Up();
    bool huntPlayer = false;    // hunts the player from the start
    bool patrolOnce = false;    // the patrol ends at the last waypoint
    bool walkOnPatrol = true;   // walk, not run, between waypoints
    Ref<SceneObject> curWayPoint;
    Ref<WaypointGroup> waypointGroup;
    int firstWaypoint = 1;      // 1-based [Limit: 1..waypoint count]
    bool standWatch = false;    // stay at the post even with a route
    bool followPlayer = false;
    bool followOnUse = false;   // the player's use action toggles following
    bool orderedMove = false;   // a commanded move to `startPosition` is under way
    bool animInit = false, animInitialized = false;
    float commandedTime = 0;
    float talkedTime = 0;
    bool countBackwards = false;
    float pickNextDestDist = 2.5f;  // arrival distance, metres
    Vec3 startPosition;             // the post
    float spawnTime = 0;

    // --- voice and footsteps (scene) ------------------------------------------------------------
    float vocalVol = 0.7f;
    AudioClip stayFx1, stayFx2, followFx1, followFx2;
    AudioClip jokeFx, jokeFx2;
    int jokeActivate = 33;  // rapid uses before a joke
    float jokePlaying = 0;
    int jokeCount = 0;
    std::vector<AudioClip> tauntSnds;
    bool cancelAttackTaunt = false;  // a shot cuts the voice off
    float lastTauntTime = 0;
    float tauntDelay = 2;
    float tauntChance = 0.5f;
    float tauntVol = 0.7f;
    std::vector<AudioClip> alertSnds;
    float alertVol = 0.7f;
    bool alertTaunt = false;
    Ref<AudioSource> vocalFx, footstepsFx;
    std::vector<AudioClip> footSteps;
    float footStepVol = 0.5f;
    float walkStepTime = 1, runStepTime = 1;
    float stepInterval = 0;  // -1 standing

    // --- combat (scene) -------------------------------------------------------------------------
    float shootRange = 15;
    float attackRange = 30;  // sight range
    float listenRange = 30;
    float shotDuration = 0;
    float attackRangeAmt = 30;  // effective sight range
    float sneakRangeMod = 0.4f;  // detection range factor on a crouching player
    float shootAngle = 3;        // degrees of aim error allowed
    float delayShootTime = 0.35f;
    float eyeHeight = 0.4f;
    bool drawDebugGizmos = false;

    // --- target state ---------------------------------------------------------------------------
    Ref<SceneObject> target;
    bool targetVisible = false;
    Vec3 targetPos;
    float attackTime = -16;  // attacking until then (set by a shot)
    bool attackFinished = true;
    bool turning = false;
    bool cancelRotate = false;
    float targetDistance = 0;
    Vec3 targetDirection;
    std::vector<RaycastHit> hits;  // of the last sight ray
    bool sightBlocked = false;
    bool playerIsBehind = false;
    float targetEyeHeight = 0;
    bool pursueTarget = false;  // aims at the player's lean object
    Vec3 lastVisibleTargetPosition;
    float timeout = 0;  // pursues a heard or lost target until then
    bool heardPlayer = false;
    bool heardTarget = false;
    bool damaged = false;
    uint32_t searchMask = 0;
    RaycastHit attackHit;  // transient: its pointers are valid only in the frame of the test

    // --- hooks ------------------------------------------------------------------------------------
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

    // --- perception (ai.cpp) ----------------------------------------------------------------------
    void CanSeeTarget();
    void SearchTarget();
    void ChangeFaction(int factionChange);

    // --- routines and commands (ai_routines.cpp) ---------------------------------------------------
    void SpawnNPC();
    Routine StandWatch();
    Routine Patrol();
    Routine AttackTarget();
    Routine Shoot();
    Routine RotateTowards(Vec3 point, float rotationSpeed, float turnTimer, bool attacking);
    void TravelToPoint(Vec3 position);
    void SetSpeed(float speed);
    SceneObject* PickNextWaypoint(SceneObject* current, int index);
    Routine PlayFootSteps();
    Routine UpdateModelYaw();
    void CommandNPC();
    void GoToPosition(Vec3 position, bool runToPos);
    void InitializeAnim();

    // --- helpers the routines and the registry share ------------------------------------------------
    [[nodiscard]] float Now() const;
    [[nodiscard]] Vec3 EyePoint() const;
    // The player's eye point: its position raised along `upVec` by the capsule height x 0.25.
    [[nodiscard]] Vec3 PlayerEyePoint() const;
    [[nodiscard]] float PlayerCapsuleHeight() const;
    [[nodiscard]] bool TargetIsPlayer() const;
    [[nodiscard]] bool TargetIsLean() const;
    // The target is another NPC whose AI is set and enabled.
    [[nodiscard]] bool TargetIsLiveNpc() const;
    // Refreshes the player references from the main camera's CameraControl.
    void FindPlayer();

private:
    // The parts of CanSeeTarget: a target gone away dropped (true when it was); the player's
    // shot heard (true when it was: nothing else is sensed that frame); a leaning player
    // retargeted to his lean or back; the sight ray to the target.
    bool DropGoneTarget();
    bool HearPlayerShot(float now, float distance, float capsuleEye);
    void RetargetLean(float now, float distance, float capsuleEye);
    void LookForTarget(float now);
    void SetAnimState(int state);
    void StopAgent();
    // Plays `clip` once on the voice; a negative `volume` keeps the voice's volume (the
    // commands' lines speak at whatever the last taunt or alert left).
    void Speak(const AudioClip& clip, float volume = -1);
    void RangeRule();
    void SwitchOffPlayerCollisions();
    bool InRoutineNeedsAttack() const;
    bool LookAround();
    void FollowStep(bool initialize_anim);
    void StopAtPost();
    void StartTurn(Vec3 point, float rotationSpeed, bool attacking);
    bool setup_done_ = false;
    RoutineId turn_;  // the running "RotateTowards", if any
};

}  // namespace cb
