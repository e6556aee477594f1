#pragma once
// PolicePatrol: the officer's visit. It sits on the dig game manager's policeMan object:
// activating that object summons an officer (a copy of policeTemplate) who walks the route to
// the cell and looks in. Tool in hand or carpet folded: he catches the player, who fails.
// Otherwise the door opens and he leaves after 5 s, or - with the inventory full - waits for
// the player's answer to his offer (PoliceCarryReward, SaleNow, NoThanks). Leaving closes the
// door and restarts the countdown; 4 s later the officer is removed and policeMan hidden.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/scene.h"

namespace cb {

class Animator;
class GameManager;
class NavMeshAgent;

class PolicePatrol : public GameBehaviour {
    CB_BEHAVIOUR(PolicePatrol)
    CB_OPS(PolicePatrol, SummonPolice, NoThanks, PoliceCarryReward, SaleNow, MoveToNextDestination,
           CaughtNow, MoveToCaughtPlayer, ReturnToSpawn, OffPolice)
public:
    // --- scene references ----------------------------------------------------------------------
    // The officer: a navigation agent, a state machine (on itself or a child) with the states
    // "Walk", "Run", "Idle", "Attack" and "Carry", and at least four children: child 1 with a
    // capsule collider, children 2 and 3 the loot he carries (hidden until he takes it).
    Prefab policeTemplate;
    // Where he is created and returns to; taken from GameManager::Policespawnpoint.
    Ref<SceneObject> spawnPoint;
    // His route to the cell, the last point in front of it; from GameManager::PrisonPoint.
    std::vector<Ref<SceneObject>> destinations;

    // --- state ---------------------------------------------------------------------------------
    Ref<SceneObject> policeInstance;  // the officer of the current visit
    Ref<NavMeshAgent> agent;          // his agent
    Ref<Animator> animator;           // his state machine
    int currentDestination = 0;       // index of the route point he walks to
    bool checkingPrison = false;      // he reached the end of the route and looked in
    bool returning = false;           // he walks back to the spawn point
    bool caught = false;              // he runs to the caught player (never cleared)

    // --- timings -------------------------------------------------------------------------------
    static constexpr float kLeaveDelay = 5.f;      // nothing to sell: leaves after
    static constexpr float kCaughtDelay = 1.f;     // to CaughtNow, and on to the run
    static constexpr float kSaleLeaveDelay = 2.f;  // SaleNow: leaves after
    static constexpr float kRemoveDelay = 4.f;     // ReturnToSpawn: removed after
    static constexpr float kRunSpeed = 2.f;
    static constexpr float kRunStoppingDistance = 1.f;
    static constexpr float kReturnStoppingDistance = 0.5f;

    void OnEnable() override;
    void Update() override;

    // --- operations (offer buttons; all registered by name) ------------------------------------
    void SummonPolice();       // creates the officer when none exists and sends him on
    void NoThanks();           // declines: panels hidden, he leaves at once, loot stays
    void PoliceCarryReward();  // he takes the loot in hand
    void SaleNow();            // sells: the table's loot flies away, cash follows

    // --- internal steps and delayed-call targets -----------------------------------------------
    void MoveToNextDestination();
    void CaughtNow();
    void MoveToCaughtPlayer();
    void ReturnToSpawn();
    void OffPolice();

private:
    GameManager* Manager() const;
    void LookIntoCell(GameManager& gm);
    void FaceCell(const NavMeshAgent& a);  // turns him toward the cell door
    void Play(const char* state);
    void SetLootVisible(bool visible);  // the officer's children 2 and 3
    void OpenDoor(GameManager& gm);
    void CloseDoor(GameManager& gm);
};

}  // namespace cb
