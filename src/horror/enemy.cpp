#include "horror/enemy.h"

#include <cmath>

#include "foundation/scene_refs.h"
#include "horror/game_controll.h"
#include "horror/hide_place.h"
#include "horror/ik_control.h"
#include "horror/player_controller.h"
#include "interaction/door.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics.h"

namespace cb {

namespace {

constexpr float kHearOnMesh = 1.f;       // a heard or lost position moved onto the mesh, m
constexpr float kSearchOnMesh = 1.5f;    // the last noticed point moved onto the mesh, m
constexpr float kSearchReach = 2.f;      // the enemy has reached the last noticed point, m
constexpr float kDoorRay = 1.f;          // door ray length from the head, m
constexpr float kCatchFacedAngle = 4.f;  // degrees: the camera faces the enemy's head
// The agent halts `stoppingDistance` along its path short of a destination, measured on the
// mesh; the arrival test adds this much so the float rounding of that halt cannot miss it.
constexpr float kArriveSlack = 0.05f;

bool IsNone(Vec3 v) { return v.SqrMagnitude() < 1e-10f; }

float FlatDistance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The facing from `from` toward `to` in the horizontal plane; `fallback` when they stand on
// one vertical line.
Quat FlatFacing(Vec3 from, Vec3 to, Quat fallback) {
    Vec3 d = to - from;
    d.y = 0;
    if (d.SqrMagnitude() < 1e-10f) return fallback;
    return Quat::LookRotation(d.Normalized());
}

}  // namespace

// --- hooks -------------------------------------------------------------------------------------

void Enemy::Awake() {
    SceneObject& self = gameObject();
    AS = self.GetComponent<AudioSource>();
    agent = self.GetComponent<NavMeshAgent>();
    animator = self.GetComponent<Animator>();
    if (NavMeshAgent* a = agent.get()) a->speed = walkSpeed;
    else Warn(log(), "Enemy \"", self.name(), "\": no NavMeshAgent; it cannot walk");
    wpID = -1;
    lastSawPoint = Vec3{};
}

void Enemy::Update() {
    PlayerController* p = player.get();
    if (p) {
        Perception(*p);
        Catch(*p);
    }
    DoorCheck();
    LastPointSearch();
    Patrol();
    if (p) HidePlaceCheck(*p);

    const NavMeshAgent* a = agent.get();
    magnit = a && a->enabled() ? a->velocity().Magnitude() : 0.f;
    if (Animator* an = animator.get()) an->SetFloat("Magnitude", magnit);
}

// --- perception --------------------------------------------------------------------------------

bool Enemy::LineOfSight() const {
    const PlayerController* p = player.get();
    if (!p) return false;
    const Vec3 from = gameObject().position();
    const Vec3 to = p->gameObject().position() - from;
    if (to.SqrMagnitude() < 1e-10f) return false;
    RaycastHit hit;
    if (!world().physics().Raycast(from, to.Normalized(), hit, seeDistance)) return false;
    return hit.object == p->object();
}

bool Enemy::InFieldOfView() const {
    const PlayerController* p = player.get();
    const SceneObject* eyes = head.get();
    if (!p || !eyes) return false;
    const float angle = Angle(eyes->forward(), p->gameObject().position() - eyes->position());
    return enemyFOV.x <= angle && angle <= enemyFOV.y;
}

void Enemy::Perception(PlayerController& p) {
    const Vec3 at = p.gameObject().position();
    const bool hidden = static_cast<bool>(p.hidePlace);
    if (!seePlayer) {
        const float reach = p.crouch ? closeDistance * 0.5f : closeDistance;
        if (Distance(gameObject().position(), at) <= reach && !hidden && p.playerMoving &&
            LineOfSight())
            lastSawPoint = OnMesh(at, kHearOnMesh);
    }
    if (!hidden && LineOfSight() && InFieldOfView()) {
        seePlayer = true;
        chasePlayer = true;
        ResetSearchState();
        CancelWaits();
        // The hiding-place wait is the one wait that leaves the agent off; with it cancelled
        // the enemy would stand there for good.
        if (catchPlayerState == kHunting) SetAgentEnabled(true);
    } else if (seePlayer && !searchPlayer) {
        seePlayer = false;
        searchPlayer = true;
        StartRoutine(WaitLostTime(), "WaitLostTime");
    }
    if (seePlayer || chasePlayer) EnemySetDestination(at);
}

Routine Enemy::WaitLostTime() {
    co_await WaitSeconds(lostTime);
    if (const PlayerController* p = player.get())
        lastSawPoint = OnMesh(p->gameObject().position(), kHearOnMesh);
    chasePlayer = false;
}

// --- catch -------------------------------------------------------------------------------------

void Enemy::StartCatch(PlayerController& p) {
    PlayAt(world(), catchSound, gameObject().position());
    p.CatchPlayer(1, {});
    catchPlayerState = kCatchStarted;
    SetAgentEnabled(false);
}

void Enemy::TurnDuringCatch(PlayerController& p) {
    SceneObject& self = gameObject();
    SceneObject& body = p.gameObject();
    SceneObject* cam = p.cameraTransform.get();
    const SceneObject* eyes = head.get();
    CB_FAIL_COND_MSG(!cam || !eyes, log(), "Enemy \"", self.name(),
                     "\": the catch needs the player's camera and the enemy's head");
    const float step = playerLookSpeed * time().deltaTime;
    const Quat camTarget = Quat::LookRotation((eyes->position() - cam->position()).Normalized());
    cam->SetRotation(RotateTowards(cam->rotation(), camTarget, step));
    const Quat enemyFacing = FlatFacing(self.position(), body.position(), self.rotation());
    self.SetRotation(RotateTowards(self.rotation(), enemyFacing, step));
    const Quat bodyFacing = FlatFacing(body.position(), self.position(), body.rotation());
    body.SetRotation(RotateTowards(body.rotation(), bodyFacing, step));

    if (Angle(cam->rotation(), camTarget) > kCatchFacedAngle) return;
    self.SetRotation(enemyFacing);
    body.SetRotation(bodyFacing);
    cam->SetRotation(Quat::LookRotation((eyes->position() - cam->position()).Normalized()));
    if (Animator* an = animator.get()) {
        an->SetInteger("HitID", 0);
        an->SetTrigger("HitPlayer");
    }
    catchPlayerState = kCaughtInOpen;
    p.CatchPlayer(2, {});
}

void Enemy::Catch(PlayerController& p) {
    switch (catchPlayerState) {
        case kHunting:
            if (!(seePlayer && p.canBeCatchen &&
                  Distance(gameObject().position(), p.gameObject().position()) <= catchDistance))
                return;
            StartCatch(p);
            [[fallthrough]];
        case kCatchStarted:
            TurnDuringCatch(p);
            return;
        case kFoundHidden: {
            CancelWaits();
            HidePlace* place = playerHidePlace.get();
            if (!place || p.hidePlace.get() != place) {
                SetAgentEnabled(true);
                playerHidePlace.reset();
                catchPlayerState = kHunting;
                return;
            }
            if (place->hidePlaceType == HidePlaceType::bed) {
                if (IKControl* ik = gameObject().GetComponent<IKControl>()) ik->ikActive = true;
                SceneObject& self = gameObject();
                if (const SceneObject* stand = place->enemyPosition.get()) {
                    self.SetPosition(stand->position());
                    self.SetRotation(stand->rotation());
                }
                SceneObject& body = p.gameObject();
                const Quat facing = FlatFacing(body.position(), self.position(), body.rotation());
                body.SetRotation(facing);
                if (SceneObject* cam = p.cameraTransform.get()) cam->SetRotation(facing);
                if (Animator* an = animator.get()) {
                    an->SetInteger("HitID", place->enemyAnimationState);
                    an->SetTrigger("HitPlayer");
                }
                p.CatchPlayer(3, place->cameraAnimationName);
                catchPlayerState = kCaughtInBed;
            } else {
                StartCatch(p);
                if (Animation* anim = place->hidePlaceAnimation.get())
                    anim->Play(place->hidePlaceUnhideAnimationName);
            }
            return;
        }
        default:
            return;  // caught: nothing until RestartEnemyStats
    }
}

// --- doors -------------------------------------------------------------------------------------

void Enemy::DoorCheck() {
    const SceneObject* eyes = head.get();
    if (!eyes) return;
    RaycastHit hit;
    if (!world().physics().Raycast(eyes->position(), eyes->forward(), hit, kDoorRay, doorsLayer))
        return;
    DoorSiders* side = hit.object ? hit.object->GetComponent<DoorSiders>() : nullptr;
    Door* door = side ? side->genDoor.get() : nullptr;
    if (!door || door->state != 0) return;
    if (door->locked) door->UnlockDoor();
    side->InteractWithDoor();  // a door held by locks refuses with its rattle
}

// --- search and patrol -------------------------------------------------------------------------

void Enemy::LastPointSearch() {
    if (seePlayer || IsNone(lastSawPoint) || searchState != 0) return;
    lastSawPoint = OnMesh(lastSawPoint, kSearchOnMesh);
    EnemySetDestination(lastSawPoint);
    // A point he cannot get to (behind a padlocked door, off the mesh) is searched from the end
    // of the way to it; he would stand there for good otherwise.
    const NavMeshAgent* a = agent.get();
    const bool wayEnds = a && a->hasPath() && a->pathStatus() == NavPathStatus::Partial &&
                         a->remainingDistance() <= a->stoppingDistance + kArriveSlack;
    if (FlatDistance(gameObject().position(), lastSawPoint) > kSearchReach && !wayEnds) return;
    EnemySetDestination(gameObject().position());
    searchState = 1;
    lastSawPoint = Vec3{};
    SetPatrolFlag(true);
    StartRoutine(WaitPatrolTime(1), "WaitPatrolTime");
}

Routine Enemy::WaitPatrolTime(int flag) {
    co_await WaitSeconds(patrolTime);
    if (flag == 1) lastSawPoint = Vec3{};
    ResetSearchState();
}

void Enemy::Patrol() {
    if (!seePlayer && !searchPlayer && wpID == -1) {
        const int count = static_cast<int>(wayPoints.size());
        if (count < 2) {
            // Entry 0 is never chosen: with fewer than two there is nowhere to patrol, and
            // cancelling the waits each frame would stall the search and the hiding check.
            if (!warnedWaypoints_) {
                warnedWaypoints_ = true;
                Warn(log(), "Enemy \"", gameObject().name(),
                     "\": fewer than two wayPoints (entry 0 is never chosen); it does not patrol");
            }
            return;
        }
        CancelWaits();
        // A patrol wait that ended during a hiding-place check cancels that check's wait, the
        // one that would turn the agent back on: without this he stands there for good.
        if (catchPlayerState == kHunting) SetAgentEnabled(true);
        const int index = world().random().Range(1, count);
        wpID = index;
        if (const SceneObject* wp = wayPoints[static_cast<size_t>(index)].get())
            EnemySetDestination(wp->position());
    }
    if (wpID == -1) return;
    const SceneObject* wp =
        wpID < static_cast<int>(wayPoints.size()) ? wayPoints[static_cast<size_t>(wpID)].get() : nullptr;
    if (!wp) {
        // Nowhere to arrive at, so no pause ends the patrol: it stands until it notices the player.
        if (!warnedLostWaypoint_) {
            warnedLostWaypoint_ = true;
            Warn(log(), "Enemy \"", gameObject().name(), "\": its waypoint ", wpID,
                 " is gone; it stands until it notices the player");
        }
        return;
    }
    if (!Arrived(wp->position())) return;
    EnemySetDestination(gameObject().position());
    StartRoutine(WaitPatrolTime(0), "WaitPatrolTime");
}

// --- hiding places -----------------------------------------------------------------------------

void Enemy::HidePlaceCheck(PlayerController& p) {
    HidePlace* place = playerHidePlace.get();
    if (!place || searchState == 2) return;
    if (!p.hidePlace || seePlayer || p.hidePlace.get() != place) {
        playerHidePlace.reset();
        return;
    }
    const SceneObject* stand = place->enemyPosition.get();
    CB_FAIL_COND_MSG(!stand, log(), "Enemy \"", gameObject().name(), "\": the hiding place \"",
                     place->gameObject().name(), "\" has no enemyPosition");
    EnemySetDestination(stand->position());
    if (!Arrived(stand->position())) return;
    StartRoutine(WaitOnHidePlace(), "WaitOnHidePlace");
    searchState = 2;
    gameObject().SetRotation(stand->rotation());
    SetAgentEnabled(false);
}

Routine Enemy::WaitOnHidePlace() {
    co_await WaitSeconds(wayPointWaitTime);
    const PlayerController* p = player.get();
    if (p && playerHidePlace && p->hidePlace.get() == playerHidePlace.get()) {
        catchPlayerState = kFoundHidden;
        co_return;
    }
    SetAgentEnabled(true);
    playerHidePlace.reset();
    // Back to patrolling: left at searchState 2 with its waypoint kept, the enemy would
    // neither search nor patrol again until it saw the player.
    ResetSearchState();
}

// --- operations --------------------------------------------------------------------------------

void Enemy::SendHidePlace() {
    lastSawPoint = Vec3{};
    const PlayerController* p = player.get();
    playerHidePlace = p ? p->hidePlace : Ref<HidePlace>();
}

void Enemy::CallEnemy(Vec3 position) {
    if (seePlayer) return;
    lastSawPoint = OnMesh(position, kHearOnMesh);
    searchState = 0;
}

void Enemy::RestartEnemyStats() {
    CancelWaits();
    if (IKControl* ik = gameObject().GetComponent<IKControl>()) ik->ikActive = false;
    SetAgentEnabled(true);
    catchPlayerState = kHunting;
}

void Enemy::FootStepPlay() {
    AudioSource* source = AS.get();
    if (!source) return;
    CB_FAIL_COND_MSG(footSteps.size() < 2, log(), "Enemy \"", gameObject().name(),
                     "\": no footstep clips (entry 0 is never played)");
    const int index = world().random().Range(1, static_cast<int>(footSteps.size()));
    source->PlayOneShot(footSteps[static_cast<size_t>(index)]);
}

void Enemy::PlayAnimationSound() {
    PlayAt(world(), hitSound, gameObject().position());
    if (const PlayerController* p = player.get())
        if (GameControll* control = p->gameControll.get()) control->ScreenBlood(0);
}

void Enemy::EnemySetDestination(Vec3 position) {
    NavMeshAgent* a = agent.get();
    if (!a || !a->enabled()) return;
    SetPatrolFlag(false);
    // The same destination as the path being walked: nothing to recompute.
    if (a->hasPath() && a->destination() == position) return;
    a->SetDestination(position);
}

// --- helpers -----------------------------------------------------------------------------------

void Enemy::ResetSearchState() {
    wpID = -1;
    searchState = 0;
    searchPlayer = false;
    SetPatrolFlag(false);
}

void Enemy::CancelWaits() { StopAllRoutines(); }

void Enemy::SetAgentEnabled(bool enabled) {
    if (NavMeshAgent* a = agent.get()) a->SetEnabled(enabled);
}

bool Enemy::Arrived(Vec3 target) const {
    const NavMeshAgent* a = agent.get();
    if (!a) return false;
    return FlatDistance(gameObject().position(), target) <= a->stoppingDistance + kArriveSlack;
}

Vec3 Enemy::OnMesh(Vec3 position, float within) const {
    NavMeshHit hit;
    if (world().nav().SamplePosition(position, within, hit)) return hit.position;
    return position;
}

void Enemy::SetPatrolFlag(bool on) {
    if (Animator* an = animator.get()) an->SetBool("Patrol", on);
}

}  // namespace cb
