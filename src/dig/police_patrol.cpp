/*
 * Runs an officer's visit as a chain of arrival checks in Update and delayed calls made by name.
 * Enabling the object copies the manager's spawn point and route, creates the officer and sends
 * him to the first point; Update then walks him on until LookIntoCell picks the branch. A catch
 * goes through CaughtNow and MoveToCaughtPlayer and ends in Update with FailNow; otherwise the
 * visit ends through ReturnToSpawn and OffPolice. The flags checkingPrison, returning and caught
 * tell Update which stage is on. OffPolice clears the officer references, which lets the next
 * activation create a new one.
 */
#include "dig/police_patrol.h"

#include <algorithm>

#include "dig/format.h"
#include "dig/game_manager.h"
#include "dig/mission_manager.h"
#include "dig/police_activation.h"
#include "dig/sliding_door.h"
#include "dig/table_manager.h"
#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "platform/anim/animator.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/store/pref_store.h"

namespace cb {

namespace {

// The point the officer runs to: the first child of the player root.
bool CatchPoint(const GameManager& gm, Vec3& out) {
    SceneObject* player = gm.MainPlayer.get();
    SceneObject* point = player ? player->GetChild(0) : nullptr;
    // On false, out is left unset, so callers must skip SetDestination.
    if (!point) return false;
    out = point->position();
    return true;
}

// The stored value defaults to 0 when missing, so a fresh install counts as a first run.
constexpr int kFirstRun = 0;
constexpr int kSaleMission = 7;  // the tutorial's "sell the loot to the officer"

}  // namespace

GameManager* PolicePatrol::Manager() const { return GameManager::instance.get(); }

void PolicePatrol::OnEnable() {
    // Left true from the last visit, this flag would make Update return early at the first route
    // point, and the new officer would not walk on.
    checkingPrison = false;
    if (GameManager* gm = Manager()) {
        spawnPoint = gm->Policespawnpoint;
        destinations = gm->PrisonPoint;
    }
    SummonPolice();
}

void PolicePatrol::SummonPolice() {
    // One officer at a time: activating the object again while he exists keeps him and his route
    // index.
    if (policeInstance) return;
    CB_FAIL_COND_MSG(!policeTemplate, log(), "PolicePatrol: no officer template on \"",
                     gameObject().name(), "\"");
    Vec3 position;
    Quat rotation;
    if (auto* spawn = spawnPoint.get()) {
        position = spawn->position();
        rotation = spawn->rotation();
    }
    SceneObject* officer = world().Instantiate(policeTemplate, position, rotation);
    if (!officer) return;
    policeInstance = officer;
    agent = officer->GetComponentInChildren<NavMeshAgent>(true);
    animator = officer->GetComponentInChildren<Animator>(true);
    currentDestination = 0;
    MoveToNextDestination();
}

void PolicePatrol::MoveToNextDestination() {
    if (destinations.empty()) return;
    NavMeshAgent* a = agent.get();
    if (!a) return;
    Play("Walk");
    a->Resume();
    a->updateRotation = true;
    // A null point sets no destination: past the first point, Update then still finds him arrived
    // at the previous one and carries on with the route from there.
    if (currentDestination >= 0 && currentDestination < static_cast<int>(destinations.size()))
        if (auto* point = destinations[currentDestination].get())
            a->SetDestination(point->position());
}

void PolicePatrol::Update() {
    NavMeshAgent* a = agent.get();
    if (!policeInstance || !a) return;

    // While a path is pending, the remaining distance does not yet describe the new destination,
    // so he does not count as arrived.
    const bool arrived = !a->pathPending() && a->remainingDistance() <= a->stoppingDistance;
    if (caught) {
        if (arrived) {
            a->Stop();
            Play("Attack");
            if (GameManager* gm = Manager()) gm->FailNow();  // acts only once
        }
        return;
    }
    // Standing at the end of his route he turns to look into the cell through its door, not
    // on along the corridor he came by.
    if (checkingPrison && !returning) FaceCell(*a);
    // An empty route sends him nowhere: he stands at the spawn point and never looks in.
    if (!arrived || checkingPrison || destinations.empty()) return;
    // With three points the index goes 0, 1, 2; on arrival at 2 the test 2 < 2 fails, so he stops
    // and looks in.
    if (currentDestination < static_cast<int>(destinations.size()) - 1) {
        ++currentDestination;
        MoveToNextDestination();
        return;
    }
    a->Stop();
    Play("Idle");
    checkingPrison = true;
    if (GameManager* gm = Manager()) LookIntoCell(*gm);
}

void PolicePatrol::FaceCell(const NavMeshAgent& a) {
    GameManager* gm = Manager();
    SceneObject* officer = policeInstance.get();
    SceneObject* door = gm ? gm->knockdoor.get() : nullptr;
    if (!officer || !door) return;
    Vec3 to = door->position() - officer->position();
    // Dropping the height difference keeps him upright while he turns.
    to.y = 0;
    // Closer than 1 cm (0.01 squared is 1e-4) there is no usable direction to normalise.
    if (to.SqrMagnitude() < 1e-4f) return;
    const Quat look = Quat::LookRotation(to.Normalized());
    // Turns by a capped step per frame: an angular speed of 120 over a 0.02 s frame gives at most
    // 2.4 degrees. A negative speed counts as 0.
    officer->SetRotation(
        RotateTowards(officer->rotation(), look, std::max(a.angularSpeed, 0.f) * time().deltaTime));
}

void PolicePatrol::LookIntoCell(GameManager& gm) {
    // The flags are read once, at the moment he looks in; a tool put away or a carpet unfolded
    // before then does not count against the player.
    if (!gm.Toolinhand && !gm.Carpetfold) {
        OpenDoor(gm);
        // With loot to sell he stays until the player answers his offer.
        if (!gm.inventoryfull) Invoke("ReturnToSpawn", kLeaveDelay);
        log().Info("backnow");
        return;
    }
    log().Info("caughtt");
    // Two delays of 1 s follow each other, so he starts running about 2 s after looking in. Until
    // MoveToCaughtPlayer resumes the agent he stays stopped.
    Invoke("CaughtNow", kCaughtDelay);
    Vec3 target;
    // The destination is moved to the player now because Update tests arrival as soon as caught is
    // set; measured against the route point he already stands on, the attack would start at once.
    if (NavMeshAgent* a = agent.get(); a && CatchPoint(gm, target)) a->SetDestination(target);
    caught = true;
}

void PolicePatrol::CaughtNow() {
    GameManager* gm = Manager();
    if (!gm) return;
    Show(gm->joystickwalk, false);
    OpenDoor(*gm);
    Invoke("MoveToCaughtPlayer", kCaughtDelay);
}

void PolicePatrol::MoveToCaughtPlayer() {
    NavMeshAgent* a = agent.get();
    if (!a) return;
    Play("Run");
    a->speed = kRunSpeed;
    a->Resume();
    a->updateRotation = true;
    // He attacks from within 1 unit of the catch point, since Update compares the remaining
    // distance with this value.
    a->stoppingDistance = kRunStoppingDistance;
    Vec3 target;
    // Aims again, as the player may have moved since the look. The point is read once here and not
    // followed during the run.
    if (GameManager* gm = Manager(); gm && CatchPoint(*gm, target)) a->SetDestination(target);
}

void PolicePatrol::SetLootVisible(bool visible) {
    SceneObject* officer = policeInstance.get();
    if (!officer) return;
    for (int i : {2, 3})
        if (auto* loot = officer->GetChild(i)) loot->SetActive(visible);
}

void PolicePatrol::PoliceCarryReward() {
    Play("Carry");
    if (SceneObject* officer = policeInstance.get()) {
        // Nothing switches this collider back on: the officer is destroyed when the visit ends,
        // and the next one is a new copy of the template.
        if (auto* body = officer->GetChild(1))
            if (auto* capsule = body->GetComponent<CapsuleCollider>()) capsule->SetEnabled(false);
    }
    SetLootVisible(true);
    if (GameManager* gm = Manager()) Show(gm->salepanel, false);
}

void PolicePatrol::SaleNow() {
    GameManager* gm = Manager();
    // One offer is paid once: the sale's payment comes a moment later, and the offer's panel
    // stays in view meanwhile, so a second press would pay the sale (its bonus) again.
    if (gm && gm->IsInvoking("UpdateScore")) return;
    // He turns back after 2 s and is removed 4 s after that, about 6 s from the button press.
    Invoke("ReturnToSpawn", kSaleLeaveDelay);
    SetLootVisible(false);
    if (gm) {
        Show(gm->Agreepanel, false);
        Show(gm->salepanel, false);
        // The bag is emptied: a "bag is full" warning still up would be stale.
        Show(gm->InventoryWarning, false);
    }
    // Both tests are needed: outside the first run, or while another mission is current, a sale
    // must not complete a tutorial step.
    if (prefs().GetInt(keys::Firsttime, 0) == kFirstRun)
        if (auto* missions = MissionManager::Instance.get();
            missions && missions->currentMissionIndex == kSaleMission)
            missions->CompleteMission();
    if (auto* table = TableManager::instance.get())
        table->StartRoutine(table->SellRoutine(), "SellRoutine");
    if (gm) gm->SaleTreasue();
}

void PolicePatrol::NoThanks() {
    if (GameManager* gm = Manager()) {
        Show(gm->salepanel, false);
        Show(gm->Agreepanel, false);
    }
    SetLootVisible(false);
    ReturnToSpawn();
}

void PolicePatrol::ReturnToSpawn() {
    NavMeshAgent* a = agent.get();
    if (!policeInstance || !a) return;
    // Stops FaceCell from turning him back to the door and allows OffPolice to remove him.
    // checkingPrison stays true, so Update does not restart the route on the way.
    returning = true;
    a->Resume();
    a->updateRotation = true;
    a->stoppingDistance = kReturnStoppingDistance;
    Play("Walk");
    if (auto* spawn = spawnPoint.get()) a->SetDestination(spawn->position());

    GameManager* gm = Manager();
    if (gm) CloseDoor(*gm);
    // The countdown normally sits on the manager's own object; the static instance is the
    // fallback. It restarts as he turns to leave, so the 4 s before his removal already count
    // towards the next visit.
    PoliceActivation* countdown = gm ? gm->gameObject().GetComponent<PoliceActivation>() : nullptr;
    if (!countdown) countdown = PoliceActivation::instance.get();
    if (countdown) countdown->PoliceBackNow();
    // Removal goes by time and not by arrival: he disappears after 4 s wherever he is on the way
    // back.
    Invoke("OffPolice", kRemoveDelay);
}

void PolicePatrol::OffPolice() {
    NavMeshAgent* a = agent.get();
    if (!policeInstance || !a || !returning) return;
    log().Game(LogLevel::Error, FormatNumber(a->remainingDistance()));
    log().Game(LogLevel::Error, "returning");
    returning = false;
    a->Stop();
    Play("Idle");
    world().Destroy(policeInstance.get());
    // SummonPolice refuses to create an officer while this reference is set, so it must be cleared
    // before policeMan is next activated.
    policeInstance.reset();
    agent.reset();
    animator.reset();
    if (GameManager* gm = Manager()) {
        Show(gm->policeMan, false);  // usually this behaviour's own object
        gm->Activepolice = false;
        // Undoes what PoliceActivation did when it sent him: it disabled this collider for the
        // length of the visit.
        if (auto* door = gm->knockdoor.get())
            if (auto* knock = door->GetComponent<BoxCollider>()) knock->SetEnabled(true);
    }
}

void PolicePatrol::Play(const char* state) {
    if (auto* anim = animator.get()) anim->Play(state);
}

void PolicePatrol::OpenDoor(GameManager& gm) {
    if (auto* door = gm.knockdoor.get())
        if (auto* sliding = door->GetComponent<SlidingDoor>()) sliding->OpenDoor();
}

void PolicePatrol::CloseDoor(GameManager& gm) {
    if (auto* door = gm.knockdoor.get())
        if (auto* sliding = door->GetComponent<SlidingDoor>()) sliding->CloseDoor();
}

}  // namespace cb
