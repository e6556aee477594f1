#pragma once
// MissionManager: the tutorial that runs until the player first sells loot ("Firsttime" 0).
// It keeps the current mission index in the PrefStore, shows the mission's texts through the
// GameManager, shows the mission's marker and unlocks the cell's interactive objects (the
// box colliders of the carpet, the table and the door) one by one. The actions that finish
// a mission live with the behaviours that perform them: they check currentMissionIndex and
// call CompleteMission().

#include <string>
#include <vector>

#include "foundation/pref_keys.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class GameManager;

// One tutorial step (scene content).
struct Mission {
    int missionId = 0;
    std::string missionName;  // the title
    std::string missionDescription;
    Ref<SceneObject> arrowTarget;  // the mission's marker; may be absent
    bool isCompleted = false;
};

class MissionManager : public GameBehaviour {
    CB_BEHAVIOUR(MissionManager)
    CB_OPS(MissionManager, CompleteMission)
public:
    // The live manager; a second one destroys its own object.
    static Ref<MissionManager> Instance;

    // The PrefStore key of the index.
    static constexpr const char* MissionSaveKey = keys::CurrentMissionIndex;
    // Shown once the whole chain was done in an earlier run.
    static constexpr const char* kChainDoneDescription =
        "Dig floor Get Treasure trade with Guard and escape jail";

    // --- content ---------------------------------------------------------------------------
    std::vector<Mission> missions;  // the chain in order; not resized while it runs

    // --- state -----------------------------------------------------------------------------
    int currentMissionIndex = -1;       // == missions.size() once the chain is done
    Mission* currentMission = nullptr;  // into `missions`; the one shown now
    Ref<SceneObject> activeArrow;       // destroyed when a mission completes, if set

    // --- scene references ------------------------------------------------------------------
    Ref<SceneObject> ArrowHand;  // pointing hint, shown at the start and by finishing actions

    void Awake() override;
    void Start() override;

    // Finishes the current mission and starts the next; nothing without a current mission.
    void CompleteMission();
    // The current mission's missionId, or -1 when there is none.
    [[nodiscard]] int GetCurrentMissionId() const;

private:
    void LoadProgress();
    void StartNextMission();
    void SaveProgress();
    void ActivateMission(int index);
    [[nodiscard]] bool FirstRun() const;
    // The scene's game manager: its published instance, else (before it is activated) the
    // one found in the loaded scenes.
    [[nodiscard]] GameManager* Manager() const;
    // Enables or disables the box collider of one of the GameManager's objects.
    static void SetUnlocked(const Ref<SceneObject>& target, bool unlocked);
};

}  // namespace cb
