#pragma once
// SelectionManager: the prisoner selection of the dig mode's menu, a carousel that shows one
// prisoner at a time. It re-skins one prisoner model by swapping the body and face textures on
// the two shared materials (so every model that uses them shows the chosen prisoner), sells
// prisoners for cash ("GameScore"), can unlock the shown prisoner for this visit only, and on
// selection opens the next menu step (the item selection) and reports the choice to the
// analytics manager ("FirebaseManager", skipped while absent).
//
// Prisoner n is owned when "Doll<n>" is 1; prisoner 0 is always owned and has no key. The
// coin counter shown is "DollCoin", a currency of its own; purchases spend "GameScore".

#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

struct Material;
class Text;

class SelectionManager : public GameBehaviour {
    CB_BEHAVIOUR(SelectionManager)
    CB_OPS(SelectionManager, UpdateDollView, DollCheck, ClickModel, NextDoll, PreviousDoll, BuyDoll,
           WatchUnlock, DollSelect, DollEconomy, BackBt)
public:
    // The screen activated last; null while none is live.
    static Ref<SelectionManager> instance;

    // --- the prisoner and its looks ------------------------------------------------------------
    Ref<SceneObject> DollModel;
    std::shared_ptr<Material> DollMaterial;      // body; shared with every prisoner model
    std::shared_ptr<Material> DollFaceMaterial;  // face; likewise
    std::vector<std::string> DollTexture;        // body texture per prisoner
    std::vector<std::string> DollFaceTexture;    // face texture per prisoner, same order
    std::vector<int> prices;                     // cash price per prisoner

    // --- state ---------------------------------------------------------------------------------
    int dollno = 0;                 // the prisoner shown now (0 when activated)
    int totalDolls = 4;             // number of prisoners
    std::vector<bool> tempUnlocks;  // unlocked for this visit only, rebuilt on activation

    // --- labels and controls -------------------------------------------------------------------
    Ref<Text> cash;                // the coins shown
    Ref<Text> CashRequired;        // the shown prisoner's price ("0" when owned)
    Ref<SceneObject> CarsBuy;      // the buy control
    Ref<SceneObject> Selectbtn;    // the select control
    Ref<SceneObject> LowCashText;  // shown when the cash is short; never hidden again here
    Ref<SceneObject> PurchaseParticle;
    Ref<SceneObject> loadingParticle;
    Ref<SceneObject> Loading;        // a loading overlay
    Ref<SceneObject> LoadingAds;     // shown when the watch-to-unlock control is used
    Ref<SceneObject> ItemSelection;  // the next menu step
    Ref<SceneObject> ItemParent;

    static constexpr const char kDetailAlbedoMap[] = "_DetailAlbedoMap";

    void OnEnable() override;

    // --- operations (buttons) ------------------------------------------------------------------
    void UpdateDollView();
    void DollCheck();
    // Stored ownership ("Doll<n>" = 1) or this visit's temporary unlock.
    [[nodiscard]] bool IsDollUnlocked(int index) const;
    void ClickModel(int select);
    void NextDoll();      // wraps from the last prisoner to prisoner 0
    void PreviousDoll();  // wraps from prisoner 0 to the last one
    // Buys the shown prisoner when the cash covers its price (equal counts); an owned prisoner
    // is not sold again.
    void BuyDoll();
    void WatchUnlock();
    // Stores the shown prisoner as "DollSelect" and opens the item selection. It does not
    // check ownership: the select control shows only for an owned or temporarily unlocked one.
    void DollSelect();
    void DollEconomy(int addcoin);
    void BackBt();

private:
    [[nodiscard]] bool Available(int index) const;  // prisoner 0, owned or unlocked this visit
    void LogAnalytics(const std::string& event);
};

}  // namespace cb
