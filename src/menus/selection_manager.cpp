/*
 * Keeps one index, dollno, for the prisoner on show; each change of it ends in UpdateDollView,
 * which repaints the shared materials and then refreshes the buy and select controls. Ownership
 * comes from stored flags plus a list that OnEnable rebuilds for the visit. BuyDoll pays and
 * writes a flag, WatchUnlock marks just the list, and DollSelect stores the index for the next
 * menu step.
 */
#include "menus/selection_manager.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "foundation/carousel.h"
#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "foundation/wallet.h"
#include "menus/material.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

Ref<SelectionManager> SelectionManager::instance;

namespace {

// An index without a texture leaves the material as it was, so the previous prisoner's look stays.
// The same texture goes into the main and the detail slot.
void Skin(Material* material, const std::vector<std::string>& textures, int index) {
    if (!material || index < 0 || index >= static_cast<int>(textures.size())) return;
    const std::string& texture = textures[static_cast<size_t>(index)];
    material->mainTexture = texture;
    material->SetTexture(SelectionManager::kDetailAlbedoMap, texture);
}

}  // namespace

void SelectionManager::OnEnable() {
    instance = this;
    // The count sizes the visit list and bounds the carousel, so it is raised to 1 before either
    // uses it.
    if (totalDolls < 1) {
        Warn(log(), "SelectionManager: totalDolls must be at least 1");
        totalDolls = 1;
    }
    // Short lists are reported but tolerated. With 4 prisoners and 3 body textures, prisoner 3
    // keeps the body last painted.
    if (static_cast<int>(prices.size()) < totalDolls ||
        static_cast<int>(DollTexture.size()) < totalDolls ||
        static_cast<int>(DollFaceTexture.size()) < totalDolls)
        Warn(log(), "SelectionManager: fewer prices or textures than prisoners");
    // A fresh list on every activation: a temporary unlock lasts one visit.
    BeginVisit(tempUnlocks, totalDolls);
    dollno = 0;
    UpdateDollView();
    SetText(cash, std::to_string(prefs().GetInt(keys::DollCoin, 0)));
    LogAnalytics("prisoner_Selection");
}

void SelectionManager::UpdateDollView() {
    Skin(DollMaterial.get(), DollTexture, dollno);
    Skin(DollFaceMaterial.get(), DollFaceTexture, dollno);
    DollCheck();
}

// The controls are set nowhere else, so whatever changes ownership must call this afterwards, as
// BuyDoll and WatchUnlock do.
void SelectionManager::DollCheck() {
    ShowPricedEntry({.available = Available(dollno),
                     .prices = prices,
                     .index = dollno,
                     .buy = CarsBuy,
                     .select = Selectbtn,
                     .price = CashRequired,
                     .availableText = "0"});
}

// Prisoner 0 gets no special treatment here and can come back as false; Available adds the rule
// that it is free.
bool SelectionManager::IsDollUnlocked(int index) const {
    if (prefs().GetInt(keys::Doll(index), 0) == 1) return true;
    return UnlockedForVisit(tempUnlocks, index);
}

void SelectionManager::ClickModel(int select) {
    CB_FAIL_COND_MSG(select < 0 || select >= totalDolls, log(), "SelectionManager: no prisoner ",
                     select);
    dollno = select;
    UpdateDollView();
}

void SelectionManager::NextDoll() {
    if (totalDolls < 1) return;
    // The model is hidden while the index and textures change and shown again once they match.
    Show(DollModel, false);
    dollno = CarouselNext(dollno, totalDolls);
    UpdateDollView();
    Show(DollModel, true);
}

void SelectionManager::PreviousDoll() {
    if (totalDolls < 1) return;
    Show(DollModel, false);
    dollno = CarouselPrevious(dollno, totalDolls);
    UpdateDollView();
    Show(DollModel, true);
}

void SelectionManager::BuyDoll() {
    // This tests the stored flag rather than Available, so a prisoner unlocked for the visit can
    // still be bought for good.
    if (dollno == 0 || prefs().GetInt(keys::Doll(dollno), 0) == 1) return;
    if (!BuyEntry(prefs(), prices,
                  {.log = log(),
                   .lowCash = LowCashText,
                   .refusal = "SelectionManager: refused a negative price for prisoner ",
                   .item = dollno},
                  "SelectionManager: no price for prisoner "))
        return;
    SetText(cash, "$ " + std::to_string(prefs().GetInt(keys::GameScore, 0)));
    // Reached only after BuyEntry has succeeded, so a refused purchase leaves no ownership behind.
    // The flag must be written before DollCheck, which reads it to switch the controls.
    prefs().SetInt(keys::Doll(dollno), 1);
    DollCheck();
}

void SelectionManager::WatchUnlock() {
    // A prisoner already owned needs no mark. The mark is set before DollCheck below, so the
    // controls reflect it at once.
    if (prefs().GetInt(keys::Doll(dollno), 0) == 0) UnlockForVisit(tempUnlocks, dollno);
    Show(LoadingAds, true);
    Show(DollModel, true);
    Show(PurchaseParticle, true);
    DollCheck();
}

void SelectionManager::DollSelect() {
    // No ownership check: the select control is shown only for owned or temporarily
    // unlocked prisoners.
    Show(DollModel, false);
    // Stored before the item selection is shown, so whatever that activates already finds the new
    // choice.
    prefs().SetInt(keys::DollSelect, dollno);
    Show(ItemSelection, true);
    Show(ItemParent, true);
    LogAnalytics("prisoner_Select_" + std::to_string(prefs().GetInt(keys::DollSelect, 0)));
}

void SelectionManager::DollEconomy(int addcoin) {
    // The counter stops at the ends of the int range rather than wrapping.
    const int64_t coins = static_cast<int64_t>(prefs().GetInt(keys::DollCoin, 0)) + addcoin;
    // The sum is made in 64 bits so that it can be clamped: 2147483600 plus 100 is stored as
    // 2147483647. A negative addcoin subtracts, and the counter may go below zero.
    prefs().SetInt(keys::DollCoin, static_cast<int>(std::clamp<int64_t>(coins, INT_MIN, INT_MAX)));
    SetText(cash, std::to_string(prefs().GetInt(keys::DollCoin, 0)));
}

void SelectionManager::BackBt() {
    Show(DollModel, false);
    Show(Loading, true);
    Show(loadingParticle, false);
}

bool SelectionManager::Available(int index) const { return index == 0 || IsDollUnlocked(index); }

void SelectionManager::LogAnalytics(const std::string& event) {
    if (auto* analytics = world().FindBehaviourByTypeName("FirebaseManager"))
        analytics->CallOp("LogEvent", event);
}

}  // namespace cb
