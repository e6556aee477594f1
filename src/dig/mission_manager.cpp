/*
 * Walks the tutorial through `missions` one step at a time and keeps the index in the PrefStore so
 * that it outlives a scene load. Start reads the index and shows that mission; CompleteMission
 * moves on to the next one, saving before showing it. While "Firsttime" is 0, Awake first puts the
 * index back to 0 and locks the cell's objects, so it has to run before Start, and
 * StartNextMission opens them again as missions finish.
 */
#include "dig/mission_manager.h"

#include "dig/game_manager.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/store/pref_store.h"

namespace cb {

Ref<MissionManager> MissionManager::Instance;

void MissionManager::Awake() {
    if (!Instance) {
        Instance = this;
    } else {
        // A duplicate leaves before the reset below, so it can't send the running tutorial back to
        // mission 0 or lock its objects again.
        world().Destroy(&gameObject());
        return;
    }
    if (!FirstRun()) return;

    // Before the first sale every load restarts the tutorial at mission 0, with the carpet,
    // the table and the door locked until their missions come up.
    prefs().SetInt(MissionSaveKey, 0);
    if (GameManager* gm = Manager()) {
        SetUnlocked(gm->knockdoor, false);
        SetUnlocked(gm->Carpet, false);
        SetUnlocked(gm->TablePlace, false);
    }
}

void MissionManager::Start() {
    if (Instance.get() != this) return;  // a duplicate on its way out
    LoadProgress();
    if (FirstRun()) {
        if (auto* hand = ArrowHand.get()) hand->SetActive(true);
    }
}

void MissionManager::CompleteMission() {
    if (!currentMission) return;
    currentMission->isCompleted = true;
    log().Info(" Mission complete: " + currentMission->missionName);
    if (auto* arrow = activeArrow.get()) world().Destroy(arrow);
    StartNextMission();
}

int MissionManager::GetCurrentMissionId() const {
    return currentMission ? currentMission->missionId : -1;
}

void MissionManager::LoadProgress() {
    // On a first run Awake has already stored 0, so this branch serves a later run without a
    // stored index. Starting from -1 makes the increment land on mission 0.
    if (!prefs().HasKey(MissionSaveKey)) {
        log().Info("Starting fresh, beginning from Mission 0");
        currentMissionIndex = -1;
        StartNextMission();
        return;
    }
    currentMissionIndex = prefs().GetInt(MissionSaveKey, keys::kDefaultMissionIndex);
    log().Info(" Loaded mission index: " + std::to_string(currentMissionIndex));
    const int count = static_cast<int>(missions.size());
    // With 7 missions, a stored 6 shows the last one and a stored 7 means done; currentMission
    // then stays null and CompleteMission does nothing.
    if (currentMissionIndex >= 0 && currentMissionIndex < count) {
        ActivateMission(currentMissionIndex);
    } else if (currentMissionIndex >= count) {
        log().Info(" All missions were already completed!");
        if (GameManager* gm = Manager())
            if (auto* label = gm->missionDescriptionText.get()) label->text = kChainDoneDescription;
    }
}

void MissionManager::StartNextMission() {
    // The index still names the mission just finished, so this has to come before the increment.
    // At -1 nothing has been finished yet.
    if (FirstRun() && currentMissionIndex != -1) {
        if (currentMission)
            if (auto* marker = currentMission->arrowTarget.get()) marker->SetActive(false);
        if (GameManager* gm = Manager()) {
            // Each finished step opens the object the next one needs.
            if (currentMissionIndex == 0) SetUnlocked(gm->Carpet, true);
            if (currentMissionIndex == 1) SetUnlocked(gm->TablePlace, true);
            if (currentMissionIndex == 3) SetUnlocked(gm->knockdoor, true);
        }
    }
    const int count = static_cast<int>(missions.size());
    if (currentMissionIndex + 1 < count) {
        ++currentMissionIndex;
        SaveProgress();
        ActivateMission(currentMissionIndex);
    } else {
        log().Info(" All missions completed!");
        prefs().SetInt(MissionSaveKey, count);
    }
}

void MissionManager::SaveProgress() {
    prefs().SetInt(MissionSaveKey, currentMissionIndex);
    log().Info(" Mission progress saved: " + std::to_string(currentMissionIndex));
}

void MissionManager::ActivateMission(int index) {
    // No range check here: both callers compare the index with the mission count first.
    Mission& mission = missions[static_cast<size_t>(index)];
    currentMission = &mission;
    if (GameManager* gm = Manager())
        gm->UpdateMissionText(mission.missionName, mission.missionDescription);
    if (FirstRun())
        if (auto* marker = mission.arrowTarget.get()) marker->SetActive(true);
    log().Info(" Mission started: " + mission.missionName);
}

// A missing key reads as 0, so an empty store counts as a first run.
bool MissionManager::FirstRun() const { return prefs().GetInt(keys::Firsttime, 0) == 0; }

GameManager* MissionManager::Manager() const {
    if (GameManager* gm = GameManager::instance.get()) return gm;
    return world().FindObjectOfType<GameManager>(true);
}

void MissionManager::SetUnlocked(const Ref<SceneObject>& target, bool unlocked) {
    if (auto* o = target.get())
        if (auto* box = o->GetComponent<BoxCollider>()) box->SetEnabled(unlocked);
}

}  // namespace cb
