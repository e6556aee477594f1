#pragma once
// GameManager: the game manager of the dig scene "GamePlayPrionDig". It lives on the same
// object as the police countdown (PoliceActivation) and publishes itself as
// GameManager::instance when activated; the other dig behaviours reach it through that.
//
// It owns the player's energy, the carried-treasure counters and their labels, the sale
// amount and its conversion into cash ("GameScore"), the in-game button commands
// (Functions), the failure sequence, the chapter changes, the tool models on the bed and in
// the hand, the intro cutscene switches and the two warnings' guidance arrow. It also holds
// the scene's shared panels, buttons and anchors that the other dig behaviours use.

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/ui/widgets.h"

namespace cb {

class CollectableObjects;

class GameManager : public GameBehaviour {
    CB_BEHAVIOUR(GameManager)
    CB_OPS(GameManager, Functions, HealthStatus, HealthRecover, HealthRecoverRewarded, activeenergy,
           _CollectObjects, SaleTreasue, UpdateScore, clearsaleamount, AnimalKillUpdateScore,
           UpdateScoreNow, DoubleReward, FailNow, caught, NextChapter, DirectMode, Mode_Set,
           RestartMe, Home, SelectWeaponGP, WeaponSelectGP, StartCutscene, FinishCut, Dead,
           EnergyWarningOk, InvnetoryWarningOk, Ad_InterCall, nowon)
public:
    // Added to every sale on top of the loot's value (`UpdateScore`).
    static constexpr int kSaleBonus = 1000;
    // One inventory slot on screen; the digging fills slot `CollectInvnetory` on a collection.
    struct Inventory {
        Ref<Image> object2d;  // the treasure's picture
        Ref<Text> name;
        Ref<Text> details;
        Ref<Text> price;
        Ref<Text> sale;
    };

    // The game manager of the loaded dig scene; null while none is active.
    static Ref<GameManager> instance;

    // --- game state ----------------------------------------------------------------------
    float Healthvalue = 1;       // energy, 1 = full; digging needs it above 0
    int CollectInvnetory = 0;    // treasures carried; also the next free slot
    int MaxInvnetory = 3;        // capacity (scene content) [Limit: >= 3]
    float inventoryvalue = 0;    // the carried count as BagInvent shows it
    int saleamountall = 0;       // price of the treasure collected last
    int doublevalue = 0;         // 2 x "SalePropAmount", shown in DoublePriceAll
    int newdoublw = 0;           // what the last double reward added
    bool inventoryfull = false;  // three carried: table, sale offer, officer waits
    bool Carpetfold = false;     // the carpet over the dig spot is folded away
    bool Toolinhand = false;     // the tool is in the hand rather than on the bed
    bool Activepolice = false;   // a police visit is under way
    bool failonce = false;       // the failure sequence has started in this scene load

    // --- audio ---------------------------------------------------------------------------
    Ref<AudioSource> MusicgamePlay;
    std::vector<AudioClip> MusicClipgamePlay;  // at least 2; one of the first two plays
    Ref<AudioSource> SoundgamePlay;
    // At least 4. 0: pause, objective, restart, next, failure; 1: resume, home, revive;
    // 2: a treasure collected; 3: energy refilled.
    std::vector<AudioClip> SoundClipgamePlay;

    // --- toggles: the two faces (entries 0 and 1) of each, one shown at a time -------------
    std::vector<Ref<SceneObject>> Musicbtn;
    std::vector<Ref<SceneObject>> soundbtn;
    std::vector<Ref<SceneObject>> Viberation;

    // --- panels --------------------------------------------------------------------------
    Ref<SceneObject> PausePanel;
    Ref<SceneObject> FailPanel;
    Ref<SceneObject> ObjectivePanel;
    Ref<SceneObject> LoadingPanel;
    Ref<SceneObject> HealthWarning;     // energy empty
    Ref<SceneObject> InventoryWarning;  // inventory full
    Ref<SceneObject> Salepanel;         // the sale zone's panel
    Ref<SceneObject> Shoppanel;         // the in-game shop
    Ref<SceneObject> EnergyRecoverbtn;
    Ref<SceneObject> Bombstartbtn;
    Ref<SceneObject> salepanel;         // the officer's sale offer
    Ref<SceneObject> WarningInventory;  // at the officer when too little is carried
    Ref<SceneObject> Agreepanel;
    std::vector<Ref<SceneObject>> nothanksbtn;  // decline buttons of the officer's offer
    Ref<SceneObject> policetimer;               // the countdown display
    Ref<SceneObject> salepartic;                // sale effects
    Ref<SceneObject> salecoins;

    // --- labels and inventory ------------------------------------------------------------
    Ref<Image> Health;  // energy bar (fill amount)
    Ref<Text> BagInvent;
    Ref<Text> SalePriceAll;
    Ref<Text> DoublePriceAll;
    std::vector<Inventory> inventory;  // one per slot [Limit: >= MaxInvnetory entries]
    Ref<SceneObject> InventoryPanel;   // child i is slot i on screen
    Ref<Button> Collect;
    Ref<Button> Digging;
    Ref<Text> missionTitleText;        // may be absent
    Ref<Text> missionDescriptionText;  // may be absent

    // --- tool models, indexed by tool number (equal lengths) --------------------------------
    std::vector<Ref<SceneObject>> ToolsBed;
    std::vector<Ref<SceneObject>> ToolsHand;
    std::vector<Ref<SceneObject>> toolsRewardGP;  // offered in the cell for a rewarded unlock

    // --- scene anchors -------------------------------------------------------------------
    Ref<SceneObject> Playercontrol;  // carries the on-screen control layer (a Canvas)
    Ref<SceneObject> joystickwalk;
    Ref<SceneObject> propsobject;       // shown 3 s after the scene starts
    Ref<SceneObject> DirectionArrow;    // carries the guidance arrow (playercontroller)
    Ref<SceneObject> Healthtrigger;     // the arrow's target after the energy warning
    Ref<SceneObject> inventorytrigger;  // the arrow's target after the inventory warning
    Ref<SceneObject> knockdoor;         // the cell door's knock target
    Ref<SceneObject> Carpet;
    Ref<SceneObject> TablePlace;  // carries the TableManager
    Ref<SceneObject> Policespawnpoint;
    std::vector<Ref<SceneObject>> PrisonPoint;  // the officer's route to the cell
    Ref<SceneObject> policeMan;
    Ref<SceneObject> MainPlayer;

    // --- found at activation ---------------------------------------------------------------
    Ref<GameBehaviour> mediation;  // the advertising manager; may be absent

    // --- hooks ---------------------------------------------------------------------------
    void OnEnable() override;
    void Update() override;

    // --- commands --------------------------------------------------------------------------
    // The in-game buttons' dispatcher; the name must match exactly, others do nothing.
    void Functions(const std::string& Myfun);

    // --- energy --------------------------------------------------------------------------
    void HealthStatus();
    void HealthRecover();
    void HealthRecoverRewarded();
    void activeenergy();

    // --- inventory and cash ----------------------------------------------------------------
    // The bag is this manager's: the digging hands a collected treasure over and never
    // writes the counters itself.
    static constexpr int kFullInventoryCount = 3;  // carried treasures that raise inventoryfull
    // A treasure into the bag; the caller has checked there is room (CollectInvnetory <
    // MaxInvnetory). Its picture and labels go into slot CollectInvnetory and that slot shows;
    // the count goes up by one; its price (not its sale price, which is only shown) is added
    // to "SalePropAmount"; then the labels refresh and the collect effect plays
    // (_CollectObjects).
    void AddToInventory(const CollectableObjects& treasure);
    // The collected treasure has reached the hand: with exactly kFullInventoryCount carried
    // the bag counts as full from now on (inventoryfull).
    void CollectionLanded();
    void _CollectObjects();
    void SaleTreasue();
    void UpdateScore();
    void clearsaleamount();
    void AnimalKillUpdateScore();
    void UpdateScoreNow();
    void DoubleReward();

    // --- failure -------------------------------------------------------------------------
    void FailNow();
    void caught();

    // --- chapters and scene changes ----------------------------------------------------------
    void NextChapter();
    void DirectMode(int mode);
    void Mode_Set();
    void RestartMe();
    void Home();

    // --- tools ---------------------------------------------------------------------------
    void SelectWeaponGP(int v);
    void WeaponSelectGP();

    // --- missions, cutscene, warnings, adverts -----------------------------------------------
    void UpdateMissionText(const std::string& title, const std::string& description);
    void StartCutscene();
    void FinishCut();
    void Dead();
    void EnergyWarningOk();
    void InvnetoryWarningOk();
    void Ad_InterCall();
    void nowon();

private:
    // Hides every bed and hand model, offers every tool, then shows the owned one.
    void LayOutTools();
    void PlayEffect(int clip);
    void SetPoliceCountdownEnabled(bool enabled);
    void PointArrowAt(const Ref<SceneObject>& target);
};

}  // namespace cb
