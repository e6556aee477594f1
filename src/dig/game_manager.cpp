/*
 * Runs the dig scene around the digging itself: button commands, energy, carried loot and its
 * sale, tool choice, failure and scene changes. OnEnable sets the scene up from stored
 * preferences, and Functions maps a button's text to a command. A collected treasure goes through
 * AddToInventory, which raises the stored sale amount; SaleTreasue later moves that amount into
 * the cash by way of UpdateScore and empties the bag. Chapter, tool, cash and sale amount live in
 * preferences, so they outlast a scene load. Delayed steps are started with Invoke by method name,
 * so renaming such a method means changing its string too.
 */
#include "dig/game_manager.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>

#include "dig/collectable_objects.h"
#include "dig/format.h"
#include "dig/playercontroller.h"
#include "foundation/pref_keys.h"
#include "foundation/remote_configuration_setting.h"
#include "foundation/scene_names.h"
#include "foundation/scene_refs.h"
#include "foundation/settings_toggles.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"

namespace cb {

// Set by OnEnable, so the manager enabled last is the one found here.
Ref<GameManager> GameManager::instance;

namespace {

constexpr float kSceneChangeDelay = 2.f;
// Shared by the sale and the animal kill. The sale amount is read only after this wait, so it must
// stay stored until then.
constexpr float kScoreDelay = 2.f;

// Effect clips by role.
constexpr int kClipPanel = 0;   // pause, objective, restart, next, failure
// Role numbers index SoundClipgamePlay in PlayEffect, so that clip list must keep this order.
constexpr int kClipReturn = 1;  // resume, home, revive
constexpr int kClipCollect = 2;
constexpr int kClipEnergy = 3;

// Cash never wraps around: sums past the int range stop at its end.
int ClampCash(int64_t value) {
    // Callers must do the sum in 64 bits before passing it. Doubling 2000000000 gives 4000000000,
    // which is cut to 2147483647 here; in plain int it would have overflowed first.
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

void SetMusicVolume(const Ref<AudioSource>& music, float volume) {
    if (auto* source = music.get()) source->SetVolume(volume);
}

}  // namespace

// --- hooks -----------------------------------------------------------------------------------

void GameManager::OnEnable() {
    instance = this;

    // Only the first two clips are game-play music; further entries are never picked.
    const int track = world().random().Range(0, 2);
    PlayClipAt(MusicgamePlay.get(), MusicClipgamePlay, track, log(),
               "GameManager: no music clip");

    // Looked up by type name, so this code needs no advert header. The result may be null, which
    // Ad_InterCall checks.
    mediation = world().FindBehaviourByTypeName("AdsManager");
    prefs().SetInt(keys::SaleCount, 0);
    LayOutTools();

    // The flag stays 0 until SaleTreasue writes 1, so a player who leaves before selling gets this
    // branch again on the next load.
    if (prefs().GetInt(keys::Firsttime, 0) == 0) {
        // Before the first sale the tutorial runs and the officer only comes when called.
        for (const auto& button : nothanksbtn) Show(button, false);
        SetPoliceCountdownEnabled(false);
        Show(policetimer, false);
    } else {
        Show(policetimer, true);
    }

    // Clears the Category value that NextChapter and DirectMode set to 1 before their reload, so
    // that 1 lasts only until this point of the next start.
    Mode_Set();
    Invoke("nowon", 3.f);
}

void GameManager::Update() {
    // The dig object is active only while the tool is in hand and the carpet flag is set.
    // Comparing first keeps SetActive to real changes instead of one call per frame.
    if (auto* dig = Digging.get()) {
        const bool ready = Toolinhand && Carpetfold;
        if (dig->object()->activeSelf() != ready) dig->object()->SetActive(ready);
    }
}

// --- commands --------------------------------------------------------------------------------

void GameManager::Functions(const std::string& Myfun) {
    using Command = void (*)(GameManager&);
    struct Entry {
        std::string_view name;
        Command run;
    };
    // Captures nothing, so it converts to the plain function pointer that Entry holds; RestartCall
    // and NextCall share it.
    auto restart = [](GameManager& gm) {
        // PauseCall and caught leave the time scale at 0, so the commands that leave those panels
        // put it back to 1.
        gm.world().SetTimeScale(1);
        Show(gm.LoadingPanel, true);
        gm.PlayEffect(kClipPanel);
        gm.Invoke("RestartMe", kSceneChangeDelay);
    };
    static constexpr Entry kCommands[] = {
        {"PauseCall",
         [](GameManager& gm) {
             Show(gm.PausePanel, true);
             gm.PlayEffect(kClipPanel);
             gm.world().SetTimeScale(0);
             gm.Ad_InterCall();
         }},
        {"ResumeCall",
         [](GameManager& gm) {
             gm.world().SetTimeScale(1);
             Show(gm.PausePanel, false);
             gm.PlayEffect(kClipReturn);
         }},
        {"ObjectiveOkCall",
         [](GameManager& gm) {
             Show(gm.ObjectivePanel, true);
             gm.PlayEffect(kClipPanel);
             gm.world().SetTimeScale(1);
         }},
        {"RestartCall", restart},
        {"NextCall", restart},
        {"HomeCall",
         [](GameManager& gm) {
             gm.world().SetTimeScale(1);
             Show(gm.LoadingPanel, true);
             gm.PlayEffect(kClipReturn);
             // The only stored difference between the two home commands: 0 here, 1 in
             // HomeCallSelection. It is written before the load so that the next scene can read
             // it.
             gm.prefs().SetInt(keys::GamePlaySelection, 0);
             gm.Invoke("Home", kSceneChangeDelay);
         }},
        {"HomeCallSelection",
         [](GameManager& gm) {
             gm.world().SetTimeScale(1);
             gm.prefs().SetInt(keys::GamePlaySelection, 1);
             Show(gm.LoadingPanel, true);
             gm.PlayEffect(kClipReturn);
             gm.Invoke("Home", kSceneChangeDelay);
         }},
        {"ReviveCall",
         [](GameManager& gm) {
             gm.world().SetTimeScale(1);
             Show(gm.LoadingPanel, true);
             gm.PlayEffect(kClipReturn);
         }},
    };
    // Settings toggles are tried first, and a true result ends the call. A name found neither
    // there nor in the table does nothing and logs nothing.
    if (RunToggleCommand(world(), Myfun, {Musicbtn, soundbtn, Viberation, SoundgamePlay})) return;
    for (const Entry& command : kCommands) {
        if (command.name == Myfun) {
            command.run(*this);
            return;
        }
    }
}

// --- energy ----------------------------------------------------------------------------------

void GameManager::HealthStatus() {
    // Healthvalue is used directly as the bar's fill share, so 1 is a full bar. Code that changes
    // the value must call this to make it visible.
    if (auto* bar = Health.get()) bar->SetFillAmount(Healthvalue);
}

// Refills the energy and mutes the music under the recovery sound; activeenergy brings the music
// back 2 s later and asks for an advert.
void GameManager::HealthRecover() {
    Healthvalue = 1;
    HealthStatus();
    SetMusicVolume(MusicgamePlay, 0);
    PlayEffect(kClipEnergy);
    Show(EnergyRecoverbtn, false);
    Invoke("activeenergy", 2.f);
}

// The same refill without the muted music and without the advert request that follows
// HealthRecover.
void GameManager::HealthRecoverRewarded() {
    Healthvalue = 1;
    HealthStatus();
    PlayEffect(kClipEnergy);
    Show(EnergyRecoverbtn, false);
}

void GameManager::activeenergy() {
    SetMusicVolume(MusicgamePlay, 1);
    Ad_InterCall();
}

// --- inventory and cash ----------------------------------------------------------------------

void GameManager::AddToInventory(const CollectableObjects& treasure) {
    // The count before this treasure is its slot: with 2 already carried it fills slot 2, and the
    // count then becomes 3.
    const int slot = CollectInvnetory;
    if (slot >= 0 && slot < static_cast<int>(inventory.size())) {
        Inventory& entry = inventory[static_cast<size_t>(slot)];
        if (auto* picture = entry.object2d.get()) picture->sprite = treasure.visual;
        SetText(entry.name, treasure.ObjectName);
        SetText(entry.details, treasure.ObjectDetails);
        SetText(entry.price, "$" + std::to_string(treasure.ObjectPrice));
        SetText(entry.sale, "$" + std::to_string(treasure.ObjectSalePrice));
    } else {
        // Named after the collect button's behaviour, where players and logs meet it.
        Warn(log(), "DiggingManagement: no inventory slot ", slot);
    }
    // The panel's children are picked by the same index as the inventory entries, so both must be
    // in the same order.
    if (auto* panel = InventoryPanel.get())
        if (auto* shown = panel->GetChild(slot)) shown->SetActive(true);

    // Counted even when no slot was there to show it, so the treasure's price still reaches the
    // sale.
    CollectInvnetory += 1;
    inventoryvalue = static_cast<float>(CollectInvnetory);
    saleamountall = treasure.ObjectPrice;
    const int64_t carried = prefs().GetInt(keys::SalePropAmount, 0);
    // With 300 carried, a treasure priced 150 stores 450. This must come before _CollectObjects,
    // which reads the stored amount back for its labels.
    prefs().SetInt(keys::SalePropAmount, ClampCash(carried + treasure.ObjectPrice));
    _CollectObjects();
}

void GameManager::CollectionLanded() {
    // Only the exact count sets the flag, and clearsaleamount takes it back.
    if (CollectInvnetory == kFullInventoryCount) inventoryfull = true;
}

void GameManager::_CollectObjects() {
    const std::string carried = FormatNumber(inventoryvalue);
    SetText(BagInvent, carried);
    log().Info("invent" + carried);

    const int sale = prefs().GetInt(keys::SalePropAmount, 0);
    SetText(SalePriceAll, "$" + std::to_string(sale));
    // A stored sale of 450 shows "$450" and "$900"; the doubling is done in 64 bits before it is
    // clamped.
    doublevalue = ClampCash(2 * static_cast<int64_t>(sale));
    SetText(DoublePriceAll, "$" + std::to_string(doublevalue));
    PlayEffect(kClipCollect);
}

void GameManager::SaleTreasue() {
    Show(salepartic, true);
    Show(salecoins, true);
    Invoke("UpdateScore", kScoreDelay);
    // From the first sale on the countdown runs, now and after every later load.
    prefs().SetInt(keys::Firsttime, 1);
    for (const auto& button : nothanksbtn) Show(button, true);
    SetPoliceCountdownEnabled(true);
    Show(policetimer, true);
}

void GameManager::UpdateScore() {
    const int64_t cash = prefs().GetInt(keys::GameScore, 0);
    const int64_t sale = prefs().GetInt(keys::SalePropAmount, 0);
    // With 1000 in cash and 450 carried, the cash becomes 1450 plus kSaleBonus. The bonus is paid
    // even when the carried amount is 0.
    prefs().SetInt(keys::GameScore, ClampCash(cash + sale + kSaleBonus));
    // Must follow the payment: it zeroes the amount just read, which keeps a later sale from
    // paying it again.
    clearsaleamount();
}

void GameManager::clearsaleamount() {
    // The slot labels and slot objects stay as they are; the next collections overwrite them
    // from slot 0.
    inventoryvalue = 0;
    CollectInvnetory = 0;
    prefs().SetInt(keys::SalePropAmount, 0);
    saleamountall = 0;
    SetText(BagInvent, "0");
    inventoryfull = false;
    // The officer's offer goes with the loot: nothing is left to sell.
    Show(salepanel, false);
}

void GameManager::AnimalKillUpdateScore() {
    Show(salecoins, true);
    Invoke("UpdateScoreNow", kScoreDelay);
}

void GameManager::UpdateScoreNow() {
    // No bonus, and the sale amount stays: the loot is still carried.
    const int64_t cash = prefs().GetInt(keys::GameScore, 0);
    const int64_t sale = prefs().GetInt(keys::SalePropAmount, 0);
    prefs().SetInt(keys::GameScore, ClampCash(cash + sale));
}

void GameManager::DoubleReward() {
    // Adds twice the cash, so the cash ends at three times its value.
    const int64_t cash = prefs().GetInt(keys::GameScore, 0);
    // Cash of 100 gives 200 here and ends at 300. Both steps are clamped, so a very large cash
    // stops at the int limit.
    newdoublw = ClampCash(2 * cash);
    prefs().SetInt(keys::GameScore, ClampCash(cash + newdoublw));
}

// --- failure ---------------------------------------------------------------------------------

void GameManager::FailNow() {
    // Latches the failure, so repeated calls cannot schedule a second panel and advert.
    if (failonce) return;
    failonce = true;
    Invoke("caught", 2.f);
}

void GameManager::caught() {
    Show(FailPanel, true);
    PlayEffect(kClipPanel);
    world().SetTimeScale(0);
    Ad_InterCall();
}

// --- chapters and scene changes --------------------------------------------------------------

void GameManager::NextChapter() {
    const int mode = prefs().GetInt(keys::SelectMode, 0);
    // Only the known chapters advance; an unknown value stays as it is.
    if (mode >= 0 && mode < keys::kChapterCount)
        prefs().SetInt(keys::SelectMode, (mode + 1) % keys::kChapterCount);
    // Stored before the restart so that it is there when the scene loads again.
    prefs().SetInt(keys::Category, 1);
    Functions("RestartCall");
}

void GameManager::DirectMode(int mode) {
    prefs().SetInt(keys::Category, 1);
    // Stored as given, without the range test of NextChapter, so the caller must pass a known
    // chapter.
    prefs().SetInt(keys::SelectMode, mode);
    Functions("RestartCall");
}

void GameManager::Mode_Set() { prefs().SetInt(keys::Category, 0); }

void GameManager::RestartMe() { world().LoadScene(kDigSceneName); }

void GameManager::Home() { world().LoadScene(kMenuSceneName); }

// --- tools -----------------------------------------------------------------------------------

void GameManager::SelectWeaponGP(int v) { prefs().SetInt(keys::tools, v); }

void GameManager::WeaponSelectGP() {
    // Second half of a two-step choice: SelectWeaponGP only notes the candidate, and this makes it
    // the tool in use.
    prefs().SetInt(keys::SelectedTool, prefs().GetInt(keys::tools, 0));
    LayOutTools();
}

void GameManager::LayOutTools() {
    // ToolsBed sets the length for all three lists, so entries of the others beyond it are not
    // reset.
    for (size_t i = 0; i < ToolsBed.size(); ++i) {
        Show(ToolsBed[i], false);
        ShowAt(ToolsHand, static_cast<int>(i), false);
        ShowAt(toolsRewardGP, static_cast<int>(i), true);
    }
    const int s = prefs().GetInt(keys::SelectedTool, 0);
    CB_FAIL_COND_MSG(!EntryAt(ToolsBed, s) || !EntryAt(ToolsHand, s), log(), "GameManager: no tool model ",
                     s);
    // Exactly one of the two places shows the tool. With tool 1 in hand, ToolsHand entry 1 appears
    // and the whole bed stays hidden.
    ShowAt(Toolinhand ? ToolsHand : ToolsBed, s, true);
    // The tool already owned is not offered.
    ShowAt(toolsRewardGP, s, false);
}

// --- missions, cutscene, warnings, adverts ---------------------------------------------------

void GameManager::UpdateMissionText(const std::string& title, const std::string& description) {
    SetText(missionTitleText, title);
    SetText(missionDescriptionText, description);
}

void GameManager::StartCutscene() {
    SetMusicVolume(MusicgamePlay, 0);
    // Only the Canvas component is switched off, so the control object itself stays active and
    // FinishCut can turn the layer on again after 10 s.
    if (auto* control = Playercontrol.get())
        if (auto* layer = control->GetComponent<Canvas>()) layer->SetEnabled(false);
    Show(joystickwalk, false);
    Invoke("FinishCut", 10.f);
}

void GameManager::FinishCut() {
    // The joystick and the music stay as the cutscene left them.
    if (auto* control = Playercontrol.get())
        if (auto* layer = control->GetComponent<Canvas>()) layer->SetEnabled(true);
}

// Restores the music volume that StartCutscene set to 0.
void GameManager::Dead() { SetMusicVolume(MusicgamePlay, 1); }

void GameManager::EnergyWarningOk() { PointArrowAt(Healthtrigger); }

void GameManager::InvnetoryWarningOk() { PointArrowAt(inventorytrigger); }

void GameManager::PointArrowAt(const Ref<SceneObject>& target) {
    auto* arrow = DirectionArrow.get();
    if (!arrow) return;
    arrow->SetActive(true);
    // The arrow is one shared object, so a new warning replaces the target of the one before.
    if (auto* guide = arrow->GetComponent<playercontroller>()) guide->target = target;
}

void GameManager::Ad_InterCall() {
    auto* ads = mediation.get();
    // Without an advert behaviour, or with IsOtherAds off, the request is dropped quietly and the
    // caller carries on.
    if (!ads || !RemoteConfigurationSetting::IsOtherAds) return;
    ads->CallOp("ShowInterstitial");
}

void GameManager::nowon() { Show(propsobject, true); }

// --- helpers ---------------------------------------------------------------------------------

void GameManager::PlayEffect(int clip) {
    auto* source = SoundgamePlay.get();
    // A silenced effects source ("SoundOn") is the player's setting, not a fault: skip quietly.
    if (!source || !source->IsActiveAndEnabled()) return;
    PlayClipAt(source, SoundClipgamePlay, clip, log(), "GameManager: no effect clip");
}

void GameManager::SetPoliceCountdownEnabled(bool enabled) {
    for (const auto& component : gameObject().components()) {
        // Components that are not behaviours give null here and are passed over. Matching by type
        // name avoids needing the PoliceActivation header, but the string must follow a rename.
        auto* behaviour = dynamic_cast<GameBehaviour*>(component.get());
        if (behaviour && behaviour->TypeName() == "PoliceActivation")
            behaviour->SetEnabled(enabled);
    }
}

}  // namespace cb
