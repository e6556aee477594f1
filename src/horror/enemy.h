#pragma once
// Enemy: the stalker of the horror levels. It walks the navigation mesh between waypoints,
// hears the player who moves close by (at half the distance while he crouches), sees him in
// its field of view, chases, keeps following his real position for `lostTime` after losing
// sight, then searches where it last noticed him, opens the doors in its way, checks the
// hiding place it was told about (SendHidePlace) and catches the player.
//
// Each frame runs six checks in a fixed order: perception, catch, door check, last-point
// search, patrol, hiding-place check; then it reports its speed ("Magnitude") to its animator.
// A later check's destination replaces an earlier one's within the frame. Three timed waits
// (routines) end the chase, the search and the hiding-place check; sight of the player cancels
// them all.
//
// For the level builder: an object with a NavMeshAgent (its `baseOffset` putting the object's
// pivot at body height, like the player's; its `stoppingDistance` the arrival radius at
// waypoints and hiding places), an Animator whose controller has the float "Magnitude", the
// bool "Patrol", the int "HitID" and the trigger "HitPlayer" (and asks for the IK pass for
// IKControl), an AudioSource, this behaviour and an IKControl. Put the enemy on the layer
// "Ignore Raycast" (2) or give it no collider: its sight ray starts at its own position.
// `head` is a child at eye height facing forward. `wayPoints` needs at least two entries
// (entry 0 is never chosen) at the pivot's height above the mesh. The animation clips call
// "FootStepPlay" (walk) and "PlayAnimationSound" (the hit).

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"

namespace cb {

class Animator;
class AudioSource;
class HidePlace;
class NavMeshAgent;
class PlayerController;

class Enemy : public GameBehaviour {
    CB_BEHAVIOUR(Enemy)
    CB_OPS(Enemy, SendHidePlace, RestartEnemyStats, FootStepPlay, PlayAnimationSound)
    CB_FIELDS(Enemy, seePlayer, chasePlayer, searchPlayer, searchState, catchPlayerState, wpID,
              closeDistance, seeDistance, lostTime, patrolTime)

public:
    // Catch states.
    static constexpr int kHunting = 0;
    static constexpr int kCatchStarted = 1;
    static constexpr int kCaughtInOpen = 2;
    static constexpr int kFoundHidden = 3;
    static constexpr int kCaughtInBed = 4;

    // --- scene references --------------------------------------------------------------------
    Ref<PlayerController> player;
    Ref<SceneObject> head;           // eyes: origin and facing of the view and the door ray
    Ref<NavMeshAgent> agent;         // the own object's, taken when created
    float magnit = 0;                // the speed last reported to the animator, m/s
    Ref<Animator> animator;          // the own object's, taken when created

    // --- senses ------------------------------------------------------------------------------
    uint32_t doorsLayer = 0;         // layers of door sides for the 1 m door ray
    float seeDistance = 20;          // length of the sight ray, m
    Vec2 enemyFOV{0, 60};            // in view within x..y degrees of the head's forward
    float closeDistance = 6;         // hearing radius, m (half while the player crouches)
    float lostTime = 3;              // seconds of chase after losing sight
    float patrolTime = 3;            // seconds at a waypoint and at the last noticed point
    float walkSpeed = 2;             // agent speed, m/s, set when created

    // --- state -------------------------------------------------------------------------------
    bool seePlayer = false;
    bool chasePlayer = false;
    bool searchPlayer = false;
    int searchState = 0;  // 0 none; 1 searching the last noticed point; 2 at a hiding place
    Ref<HidePlace> playerHidePlace;  // the hiding place it goes to check

    // --- sound -------------------------------------------------------------------------------
    std::vector<AudioClip> footSteps;  // entry 0 is never played
    AudioClip catchSound;
    AudioClip hitSound;
    Ref<AudioSource> AS;  // the own object's, taken when created

    // --- patrol and catch --------------------------------------------------------------------
    std::vector<Ref<SceneObject>> wayPoints;  // entry 0 is never chosen
    float wayPointWaitTime = 3;  // seconds standing at a hiding place before deciding
    int wpID = -1;               // current waypoint; -1 for none
    float playerLookSpeed = 180; // degrees per second of every turn during a catch
    float catchDistance = 1.5f;  // m
    int catchPlayerState = kHunting;
    Vec3 lastSawPoint;           // where it last noticed the player; zero for none

    // --- operations --------------------------------------------------------------------------
    // The player hid in this enemy's sight: it goes to check his hiding place.
    void SendHidePlace();
    // Ignored while it sees the player; otherwise it walks to `position` (on the mesh).
    void CallEnemy(Vec3 position);
    // After the player's respawn: cancels the waits, head look-at off, agent on, hunting
    // again. Sight, chase, search and waypoint stay as they are.
    void RestartEnemyStats();
    void FootStepPlay();
    // The hit of a catch: the hit sound where the enemy stands, the blood overlay fades.
    void PlayAnimationSound();
    // Only while the agent is enabled: "Patrol" off and the agent walks to `position`.
    void EnemySetDestination(Vec3 position);

    // The waits.
    Routine WaitLostTime();
    Routine WaitPatrolTime(int flag);
    Routine WaitOnHidePlace();

    // The two perception tests, against the player's current position.
    [[nodiscard]] bool LineOfSight() const;
    [[nodiscard]] bool InFieldOfView() const;

    void Awake() override;
    void Update() override;

private:
    void Perception(PlayerController& p);
    void Catch(PlayerController& p);
    void DoorCheck();
    void LastPointSearch();
    void Patrol();
    void HidePlaceCheck(PlayerController& p);

    void StartCatch(PlayerController& p);
    void TurnDuringCatch(PlayerController& p);
    void ResetSearchState();
    void CancelWaits();
    void SetAgentEnabled(bool enabled);
    [[nodiscard]] bool Arrived(Vec3 target) const;
    [[nodiscard]] Vec3 OnMesh(Vec3 position, float within) const;
    void SetPatrolFlag(bool on);

    bool warnedWaypoints_ = false;
    bool warnedLostWaypoint_ = false;
};

}  // namespace cb
