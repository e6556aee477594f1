// The NPC's routines: starting on the mesh, standing watch, patrolling, attacking, shooting,
// turning, moving, footsteps, the model's yaw and the player's commands. Each long-running
// behaviour is a routine; the main one (stand watch or patrol) runs an attack nested inside
// it and waits for it to end.
#include <cmath>

#include "npc/ai.h"
#include "npc/kit/character_damage.h"
#include "npc/kit/fps_rigid_body_walker.h"
#include "npc/kit/npc_attack.h"
#include "npc/kit/npc_registry.h"
#include "npc/kit/waypoint_group.h"
#include "platform/anim/animator.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/character_controller.h"

namespace cb {

namespace {

constexpr const char* kNoNavMesh =
    "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or "
    "reposition NPC closer to navmesh.";

// The list must hold at least one clip; the callers test that with `empty()` before they come
// here.
const AudioClip& RandomClip(World& w, const std::vector<AudioClip>& clips) {
    return clips[static_cast<size_t>(w.random().Range(0, static_cast<int>(clips.size())))];
}

}  // namespace

// --- small pieces ------------------------------------------------------------------------------

void AI::SetAnimState(int state) {
    // The routines use 0 for standing, 1 for walking, 2 for running and 3 for a shot.
    if (Animator* a = AnimatorComponent.get()) a->SetInteger("AnimState", state);
}

void AI::StopAgent() {
    if (NavMeshAgent* a = agent.get()) a->Stop();
}

// A negative `volume` leaves the source at the volume it already has. The small random pitch keeps
// a repeated clip from sounding the same each time.
void AI::Speak(const AudioClip& clip, float volume) {
    AudioSource* v = vocalFx.get();
    if (!v) return;
    if (volume >= 0) v->SetVolume(volume);
    v->pitch = world().random().Range(0.94f, 1.f);
    v->spatialBlend = 1;
    v->clip = clip;
    v->Play();
}

// For 6 seconds after being attacked the NPC notices targets six times as far away: an
// `attackRange` of 20 becomes 120, then falls back to 20 at the first look after that.
void AI::RangeRule() {
    attackRangeAmt = Now() < attackedTime + 6 ? attackRange * 6 : attackRange;
}

// The NPC walks through the player rather than pushing him; done once both exist.
void AI::SwitchOffPlayerCollisions() {
    if (collisionState) return;
    SceneObject* player = playerObj.get();
    const FPSRigidBodyWalker* w = FPSWalker.get();
    CharacterController* capsule = w ? w->capsule.get() : nullptr;
    // Returning here leaves `collisionState` false, so the next LookAround tries again until the
    // player is active and his capsule is known.
    if (!player || !player->activeInHierarchy() || !capsule) return;
    for (const Ref<Collider>& c : colliders)
        if (Collider* col = c.get()) world().physics().IgnoreCollision(col, capsule);
    collisionState = true;
}

// Hearing something is enough, even without a target. AttackTarget then ends at its top and clears
// the heard flags, so the caller does not enter it over and over.
bool AI::InRoutineNeedsAttack() const {
    return (target && targetVisible) || heardPlayer || heardTarget;
}

// `animInit` is true only between the first call and the second. The first call sets both flags,
// the second clears `animInit`, and later calls find `animInitialized` set and leave it false. The
// loops read it to take their next step after one frame instead of 0.3 seconds.
void AI::InitializeAnim() {
    if (animInit || animInitialized) {
        animInit = false;
    } else {
        animInit = true;
        animInitialized = true;
    }
}

// Ignored while a shot is under way, so no caller can walk the NPC off in the middle of it. Resume
// undoes an earlier StopAgent, and SetSpeed comes last because it looks at the agent's path.
void AI::TravelToPoint(Vec3 position) {
    if (!attackFinished) return;
    NavMeshAgent* a = agent.get();
    if (!a) return;
    a->SetDestination(position);
    a->Resume();
    a->speed = speedAmt;
    SetSpeed(speedAmt);
}

// Chooses the animation and the footstep interval; the agent's own speed is set elsewhere. With a
// `walkSpeed` of 2, a speed of 5 runs and a speed of 2 walks, but without a path both count as
// standing. The interval of -1 silences PlayFootSteps.
void AI::SetSpeed(float speed) {
    const NavMeshAgent* a = agent.get();
    const bool path = a && a->hasPath();
    if (speed > walkSpeed && path) {
        SetAnimState(2);
        stepInterval = runStepTime;
    } else if (speed > 0 && path) {
        SetAnimState(1);
        stepInterval = walkStepTime;
    } else {
        // The standing animation must not replace that of a shot, so it waits until Shoot has
        // ended and `attackTime`, 2 seconds after firing, has passed.
        if (attackFinished && attackTime < Now()) SetAnimState(0);
        stepInterval = -1;
    }
}

void AI::StopAtPost() {
    speedAmt = 0;
    StopAgent();
    SetSpeed(0);
    if (attackFinished && attackTime < Now()) SetAnimState(0);
}

// Following the player: stop close by, run when he is far, walk again 2 s after the last run.
void AI::FollowStep(bool initialize_anim) {
    SceneObject* player = playerTransform.get();
    if (!player) return;
    const float d = Distance(gameObject().position(), player->position());
    if (d < pickNextDestDist) {
        StopAtPost();
        return;
    }
    const float now = Now();
    // With a `pickNextDestDist` of 2.5 the NPC stops below 2.5 metres and runs beyond 5. In
    // between it keeps its present speed until 2 seconds after the last run, so it does not
    // flicker between paces at the boundary.
    if (d > 2 * pickNextDestDist) {
        speedAmt = runSpeed;
        lastRunTime = now;
    } else if (now > lastRunTime + 2) {
        speedAmt = walkSpeed;
    }
    if (initialize_anim) InitializeAnim();
    TravelToPoint(player->position());
}

// --- starting ------------------------------------------------------------------------------------

void AI::SpawnNPC() {
    // StandWatch and Patrol also call this when `huntPlayer` turns true. They must end right after
    // the call, because the routines started below take their place.
    StopAllRoutines();
    // No routine is left to finish a shot or a turn that was cut off.
    attackFinished = true;
    turning = false;
    const NavMeshAgent* a = agent.get();
    CB_FAIL_COND_MSG(!a || !a->isOnNavMesh(), log(), kNoNavMesh);
    spawnTime = Now();
    StartRoutine(PlayFootSteps(), "PlayFootSteps");
    // The yaw is written as a local rotation, so it is left out when the model is the NPC's own
    // object; there it would overwrite the facing that RotateTowards sets.
    if (objectWithAnims.get() != &gameObject()) StartRoutine(UpdateModelYaw(), "UpdateModelYaw");

    // A hunter runs AttackTarget as its main routine, without a watch or patrol around it. The
    // target height is a quarter of the player's capsule: 0.45 metres for one 1.8 metres tall.
    if (huntPlayer) {
        factionNum = 2;
        SceneObject* player = playerTransform.get();
        target = player;
        targetEyeHeight = PlayerCapsuleHeight() * 0.25f;
        attackRange = 2048;
        if (!player) {
            Warn(log(), "AI: \"", gameObject().name(), "\" hunts the player, but there is none");
            return;
        }
        lastVisibleTargetPosition = PlayerEyePoint();
        StartRoutine(AttackTarget(), "AttackTarget");
        speedAmt = runSpeed;
        TravelToPoint(player->position());
        return;
    }

    if (!standWatch && waypointGroup) {
        WaypointGroup* group = waypointGroup.get();
        // `firstWaypoint` counts from 1 and the group from 0, so 3 picks index 2.
        if (SceneObject* first = group->At(firstWaypoint - 1)) {
            curWayPoint = first;
            speedAmt = runSpeed;
            startPosition = first->position();
            TravelToPoint(startPosition);
            StartRoutine(Patrol(), "Patrol");
            return;
        }
        Warn(log(), "AI: \"", gameObject().name(), "\" has no waypoint ", firstWaypoint, " in \"",
             group->gameObject().name(), "\" (", group->count(),
             " waypoints); it stands watch instead");
    }
    TravelToPoint(startPosition);
    StartRoutine(StandWatch(), "StandWatch");
}

// --- standing watch ------------------------------------------------------------------------------

// One look around, shared by the watch and the patrol: true when the target calls for an
// attack; otherwise the closest target is chosen again.
bool AI::LookAround() {
    // The order matters: the range is settled before the registry searches with it, and sight is
    // checked before InRoutineNeedsAttack reads `targetVisible`. A target chosen at the end is
    // therefore looked at on the next step.
    RangeRule();
    SwitchOffPlayerCollisions();
    CanSeeTarget();
    if (InRoutineNeedsAttack()) return true;
    if (NPCRegistry* r = NPCRegistryComponent.get())
        r->FindClosestTarget(&gameObject(), this, gameObject().position(), attackRangeAmt,
                             factionNum);
    return false;
}

Routine AI::StandWatch() {
    for (;;) {
        if (huntPlayer) {
            SpawnNPC();
            co_return;
        }
        // The watch stands still here until the attack routine ends. `attackTime` below then keeps
        // the NPC in place until 2 seconds after its last shot.
        if (LookAround()) co_await AttackTarget();
        if (attackTime < Now()) {
            // An ordered move goes before following the player. `startPosition` is the post: the
            // NPC returns to it when farther away than `pickNextDestDist`, running if ordered and
            // walking otherwise.
            if (!followPlayer || orderedMove) {
                if (Distance(gameObject().position(), startPosition) > pickNextDestDist) {
                    speedAmt = orderedMove ? runSpeed : walkSpeed;
                    InitializeAnim();
                    TravelToPoint(startPosition);
                } else {
                    StopAtPost();
                }
            } else {
                FollowStep(true);
            }
        }
        if (animInit)
            co_await NextFrame();
        else
            co_await WaitSeconds(0.3f);
    }
}

// --- patrolling ----------------------------------------------------------------------------------

SceneObject* AI::PickNextWaypoint(SceneObject* current, int index) {
    (void)current;
    const WaypointGroup* group = waypointGroup.get();
    if (!group) return nullptr;
    const int count = group->count();
    // Goes back and forth along the group: three waypoints give 0, 1, 2, 1, 0, 1. `countBackwards`
    // flips at either end. At least two waypoints are needed, which Patrol ensures by ending at a
    // group of one.
    if (!countBackwards) {
        if (index < count - 1) return group->At(index + 1);
        countBackwards = true;
        return group->At(index - 1);
    }
    if (index != 0) return group->At(index - 1);
    countBackwards = false;
    return group->At(1);
}

Routine AI::Patrol() {
    for (;;) {
        if (huntPlayer) {
            SpawnNPC();
            co_return;
        }
        WaypointGroup* group = waypointGroup.get();
        SceneObject* waypoint = curWayPoint.get();
        if (!waypoint || !group) {
            // The watch is started and this routine ends at once, so that one main routine steers
            // the NPC at a time.
            StartRoutine(StandWatch(), "StandWatch");
            co_return;
        }
        const Vec3 destination = waypoint->position();
        const float d = Distance(gameObject().position(), destination);
        const int i = group->IndexOf(waypoint);
        const int last = group->count() - 1;

        bool ends = false;
        if (patrolOnce && i == last) {
            ends = d < pickNextDestDist;
        } else if (d < pickNextDestDist) {
            if (group->count() == 1) {
                ends = true;
            } else {
                // `destination` still holds the old point for this step; the new waypoint is
                // headed for on the next one.
                curWayPoint = PickNextWaypoint(waypoint, i);
                if (spawned) walkOnPatrol = true;
            }
        }
        if (ends) {
            speedAmt = 0;
            // The last point becomes the post, so the watch that follows holds the NPC here
            // instead of sending it back to where it began.
            startPosition = destination;
            StartRoutine(StandWatch(), "StandWatch");
            co_return;
        }

        // After an attack the patrol only waits; its next step heads for the waypoint again.
        if (LookAround()) {
            co_await AttackTarget();
        } else if (attackTime < Now()) {
            // Without an order the NPC follows the player if told to, and otherwise patrols. With
            // an order and `followPlayer` set it keeps to the waypoints; with an order alone it
            // runs to `startPosition` and turns to standing watch there.
            if (!orderedMove && followPlayer) {
                FollowStep(false);
            } else if (!orderedMove || followPlayer) {
                speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
                TravelToPoint(destination);
            } else if (Distance(gameObject().position(), startPosition) > pickNextDestDist) {
                speedAmt = runSpeed;
                TravelToPoint(startPosition);
            } else {
                StopAtPost();
                StartRoutine(StandWatch(), "StandWatch");
                co_return;
            }
        }
        co_await WaitSeconds(0.3f);
    }
}

// --- attacking -----------------------------------------------------------------------------------

Routine AI::AttackTarget() {
    for (;;) {
        while (time().timeSinceLevelLoad() < 1) co_await WaitSeconds(1);

        // A target NPC that was known and is now destroyed or disabled counts as gone. For a
        // target without an AI component, such as the player, `wasSet` keeps this test from
        // applying.
        const bool npcGone =
            TargetAIComponent.wasSet() && (!TargetAIComponent || !TargetAIComponent->enabled());
        if (!target || (npcGone && !huntPlayer)) {
            TargetAIComponent.reset();
            timeout = 0;
            heardPlayer = heardTarget = damaged = false;
            co_return;
        }

        const float now = Now();
        World& w = world();
        // A taunt waits until the alert sound has been played, or there is none. Both share
        // `lastTauntTime`, so an alert also puts off the next taunt by `tauntDelay`, and the two
        // cannot sound in the same step.
        if (now > lastTauntTime + tauntDelay && w.random().Value() < tauntChance &&
            (alertTaunt || alertSnds.empty()) && !tauntSnds.empty()) {
            Speak(RandomClip(w, tauntSnds), tauntVol);
            lastTauntTime = now;
        }
        if (!alertTaunt && !alertSnds.empty()) {
            Speak(RandomClip(w, alertSnds), alertVol);
            lastTauntTime = now;
            alertTaunt = true;
        }

        const float d = Distance(gameObject().position(), target->position());
        if (huntPlayer) {
            InitializeAnim();
            target = playerTransform;
            speedAmt = runSpeed;
            if (SceneObject* player = playerTransform.get()) TravelToPoint(player->position());
        } else {
            if (heardPlayer && (TargetIsPlayer() || TargetIsLean())) {
                InitializeAnim();
                speedAmt = runSpeed;
                SearchTarget();
            }
            if (heardTarget) {
                InitializeAnim();
                speedAmt = runSpeed;
                SearchTarget();
            }
            // A target out of range is dropped and control goes back to the watch or patrol. A
            // hunter skips this test and follows at any distance.
            if (d > attackRangeAmt) {
                target.reset();
                speedAmt = walkSpeed;
                co_return;
            }
        }
        SceneObject* t = target.get();
        // The target can be empty by now, as a hunter copies `playerTransform` whether or not it
        // holds anything. The top of the loop then does the cleaning up.
        if (!t) continue;  // ends at the top
        const FPSRigidBodyWalker* walker = FPSWalker.get();
        const SceneObject* lean = walker ? walker->leanObj.get() : nullptr;
        lastVisibleTargetPosition =
            pursueTarget && lean ? lean->position() : t->position() + t->up() * targetEyeHeight;

        CanSeeTarget();
        if (targetVisible) {
            // Each sighting renews a 6 second memory; until it runs out, the NPC goes on searching
            // for a target it no longer sees.
            timeout = now + 6;
            if (d > shootRange) {
                if (!huntPlayer) SearchTarget();
            } else {
                // Within range the NPC stands and turns. A turn already running is left alone,
                // since it follows the target by itself.
                if (!turning) StartTurn(lastVisibleTargetPosition, 20, true);
                speedAmt = 0;
                SetSpeed(0);
                if (NavMeshAgent* a = agent.get()) a->speed = 0;
            }
            InitializeAnim();
            speedAmt = runSpeed;

            const Vec3 eye = EyePoint();
            const Vec3 forward = gameObject().forward();
            const Vec3 offset{lastVisibleTargetPosition.x - eye.x, 0,
                              lastVisibleTargetPosition.z - eye.z};
            // The aim is judged on the ground plane, so height does not count. Facing (0, 0, 1)
            // with an offset of (3, 0, 3) gives 45 degrees, which holds fire if `shootAngle` is
            // 30. A target straight above or below gives a zero offset, for which no angle exists,
            // and counts as aimed at.
            const float aimError =
                forward.Magnitude() * offset.Magnitude() < 1e-15f ? 0.f : Angle(forward, offset);
            if (d < shootRange && aimError < shootAngle) {
                if (attackFinished) {
                    co_await Shoot();
                } else {
                    speedAmt = 0;
                    SetSpeed(0);
                    StopAgent();
                }
            }
        } else if (!huntPlayer && attackFinished) {
            if (timeout <= now) {
                // Clearing `alertTaunt` lets the alert sound play again for the next target;
                // clearing the heard flags keeps the caller from coming straight back.
                heardPlayer = heardTarget = alertTaunt = false;
                speedAmt = 0;
                SetSpeed(0);
                StopAgent();
                target.reset();
                co_return;
            }
            InitializeAnim();
            speedAmt = runSpeed;
            SetSpeed(runSpeed);
            SearchTarget();
        }
        if (animInit)
            co_await NextFrame();
        else
            co_await WaitSeconds(0.3f);
    }
}

Routine AI::Shoot() {
    // Set before SetSpeed, which would otherwise be free to show the standing animation; it also
    // makes TravelToPoint refuse to move the NPC until the shot is over.
    attackFinished = false;
    speedAmt = 0;
    SetSpeed(0);
    StopAgent();
    SetAnimState(3);
    if (Animator* a = AnimatorComponent.get()) a->SetTrigger("Attack");
    co_await WaitSeconds(delayShootTime);

    if (NPCAttack* weapon = NPCAttackComponent.get()) weapon->Fire();
    if (cancelAttackTaunt)
        if (AudioSource* v = vocalFx.get()) v->Stop();
    attackTime = Now() + 2;
    // With a `delayShootTime` of 0.2 and a `shotDuration` of 0.5, the weapon fires at 0.2 seconds
    // and the routine ends between 0.9 and 1.65 seconds. AttackTarget waits for it, so this also
    // sets the pace of fire.
    co_await WaitSeconds(delayShootTime + world().random().Range(shotDuration, shotDuration + 0.75f));

    attackFinished = true;
    SetAnimState(0);
}

// Only one turn runs: a new one stops the one before ("RotateTowards"). The turn is stopped by
// its id, which finds it without walking the NPC's routine list.
void AI::StartTurn(Vec3 point, float rotationSpeed, bool attacking) {
    StopRoutine(turn_);
    turn_ = StartRoutine(RotateTowards(point, rotationSpeed, 2, attacking), "RotateTowards");
}

// Turns for at most `turnTimer` seconds, or until `cancelRotate` is set. With `attacking` it keeps
// up with a moving target; otherwise it heads for the fixed `point`, unless the lean object is
// pursued.
Routine AI::RotateTowards(Vec3 point, float rotationSpeed, float turnTimer, bool attacking) {
    const float start = Now();
    SetSpeed(0);
    StopAgent();
    while (Now() < start + turnTimer && !cancelRotate) {
        turning = true;
        const FPSRigidBodyWalker* walker = FPSWalker.get();
        const SceneObject* lean = walker ? walker->leanObj.get() : nullptr;
        if (pursueTarget && lean) {
            // The turn heads for the lean object as the attack last saw it
            // (`lastVisibleTargetPosition`, renewed at each of its steps).
            point = lean->position();
        } else if (attacking && target && (TargetIsPlayer() || TargetIsLiveNpc())) {
            lastVisibleTargetPosition = target->position() + target->up() * targetEyeHeight;
        } else {
            lastVisibleTargetPosition = point;
        }
        SceneObject& self = gameObject();
        const float dx = lastVisibleTargetPosition.x - self.position().x;
        const float dz = lastVisibleTargetPosition.z - self.position().z;
        if (dx == 0 || dz == 0) break;
        const Quat goal = Quat::LookRotation({dx, 0, dz});
        // Each frame covers a share of the angle left, so the turn slows toward its end: a speed
        // of 10 at 0.02 seconds a frame takes a fifth, 18 of 90 degrees and then 14.4 of the
        // remaining 72. Only the yaw is kept, so the NPC stays upright.
        const Quat turned = Slerp(self.rotation(), goal, rotationSpeed * time().deltaTime);
        self.SetEulerAngles({0, turned.EulerAngles().y, 0});
        co_await NextFrame();
    }
    turning = false;
    // Cleared at the end, or the next turn would stop before its first step.
    cancelRotate = false;
}

// --- footsteps and the model's yaw ---------------------------------------------------------------

Routine AI::PlayFootSteps() {
    for (;;) {
        // `stepInterval` comes from SetSpeed and doubles as the sign that the NPC is moving. It is
        // read again for each step, so a change of pace is heard from the next one.
        if (!footSteps.empty() && stepInterval > 0)
            if (AudioSource* s = footstepsFx.get()) {
                s->pitch = 1;
                s->SetVolume(footStepVol);
                s->clip = RandomClip(world(), footSteps);
                s->Play();
            }
        co_await WaitSeconds(stepInterval);
    }
}

Routine AI::UpdateModelYaw() {
    for (;;) {
        const float goal = stepInterval > 0 ? movingYaw : idleYaw;
        // Turns at 180 degrees a second whatever the frame rate: from 0 to a `movingYaw` of 45
        // takes a quarter of a second.
        yawAmt = MoveTowards(yawAmt, goal, 180 * time().deltaTime);
        if (SceneObject* model = objectWithAnims.get())
            model->SetLocalRotation(Quat::AngleAxis(yawAmt, Vec3::Up()));
        co_await NextFrame();
    }
}

// --- the player's commands -----------------------------------------------------------------------

void AI::CommandNPC() {
    const float now = Now();
    World& w = world();
    // Uses within half a second of the last accepted command do not switch following again, though
    // the joke count below still sees them.
    if (factionNum == 1 && followOnUse && now > commandedTime + 0.5f) {
        orderedMove = false;
        // GoToPosition may have left this set, which would end the turn started below before it
        // moved.
        cancelRotate = false;
        commandedTime = now;
        if (attackFinished && !turning)
            if (SceneObject* player = playerTransform.get()) StartTurn(player->position(), 10, false);
        // No answer is spoken over a joke: one of 4 seconds begun at 100 holds the voice until
        // 104. The command itself still takes effect.
        const bool jokeOver = !jokeFx || jokePlaying + jokeFx.length() < now;
        if (followPlayer) {
            if ((stayFx1 || stayFx2) && jokeOver)
                Speak(w.random().Value() > 0.5f ? stayFx1 : stayFx2);
            // The place where the NPC stands becomes its post, so a watch keeps it here.
            startPosition = gameObject().position();
            followPlayer = false;
        } else {
            if ((followFx1 || followFx2) && jokeOver)
                Speak(w.random().Value() > 0.5f ? followFx1 : followFx2);
            followPlayer = true;
        }
    }

    if (jokeFx && factionNum == 1 && followOnUse) {
        // Quick uses are counted while each comes less than half a second after the one before.
        // The first always counts, because its time is set just above the test. With a
        // `jokeActivate` of 3 the fourth tells the joke; a longer gap sets the count to 0.
        if (jokeCount == 0) talkedTime = now;
        if (now < talkedTime + 0.5f) {
            talkedTime = now;
            ++jokeCount;
            if (jokeCount > jokeActivate) {
                Speak(jokeFx2 && w.random().Value() <= 0.5f ? jokeFx2 : jokeFx);
                jokePlaying = now;
                jokeCount = 0;
            }
        } else {
            jokeCount = 0;
        }
    }
}

void AI::GoToPosition(Vec3 position, bool runToPos) {
    // Nothing moves here: the watch or patrol reads the new post at its next step. Without
    // `runToPos` a watching NPC walks there, and one told to follow keeps following. Cancelling
    // the turn keeps it from working against the move.
    startPosition = position;
    orderedMove = runToPos;
    cancelRotate = true;
}

}  // namespace cb
