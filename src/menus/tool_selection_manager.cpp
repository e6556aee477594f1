/*
 * Shows tool models one at a time and keeps their purchase state. The next and previous steps both
 * go through ShowTool, which sets the index and has UpdateUI choose the controls for it; buying
 * and the visit unlock change what is unlocked and then call UpdateUI themselves. Cash, ownership
 * and the choice live in the preference store, the visit's unlocks in tempUnlocks. OnEnable has to
 * run first, because it counts totalTools, the bound ShowTool checks an index against.
 */
#include "menus/tool_selection_manager.h"

#include <string>

#include "foundation/carousel.h"
#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "foundation/wallet.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

Ref<ToolSelectionManager> ToolSelectionManager::instance;

void ToolSelectionManager::OnEnable() {
    instance = this;
    totalTools = static_cast<int>(toolModels.size());
    // A short price list is only reported and the screen still opens: with 5 models and 3 prices,
    // tools 3 and 4 have no entry.
    if (static_cast<int>(prices.size()) < totalTools)
        Warn(log(), "ToolSelectionManager: fewer prices than tool models");
    // A fresh list on every activation: a temporary unlock ends when the screen shows again.
    BeginVisit(tempUnlocks, totalTools);
    for (const auto& model : toolModels) Show(model, false);
    if (totalTools > 0) ShowTool(0);
    SetText(cashText, std::to_string(prefs().GetInt(keys::GameScore, 0)));
}

void ToolSelectionManager::ShowTool(int index) {
    // A bad index is refused before anything is hidden, so the model on show and toolIndex stay as
    // they were.
    CB_FAIL_COND_MSG(index < 0 || index >= totalTools, log(), "ToolSelectionManager: no tool ",
                     index);
    Show(Toolparent, false);
    for (const auto& model : toolModels) Show(model, false);
    Show(Toolparent, true);
    Show(toolModels[static_cast<size_t>(index)], true);
    toolIndex = index;
    UpdateUI();
}

bool ToolSelectionManager::IsToolUnlocked(int index) const {
    if (prefs().GetInt(keys::Tool(index), 0) == 1) return true;
    return UnlockedForVisit(tempUnlocks, index);
}

void ToolSelectionManager::UpdateUI() {
    // Tool 0 is tested by its index because it has no key that IsToolUnlocked could find.
    ShowPricedEntry({.available = toolIndex == 0 || IsToolUnlocked(toolIndex),
                     .prices = prices,
                     .index = toolIndex,
                     .buy = buyButton,
                     .select = selectButton,
                     .price = priceText,
                     .availableText = "0"});
}

void ToolSelectionManager::NextTool() {
    if (totalTools <= 0) return;
    ShowTool(CarouselNext(toolIndex, totalTools));
}

void ToolSelectionManager::PreviousTool() {
    if (totalTools <= 0) return;
    ShowTool(CarouselPrevious(toolIndex, totalTools));
}

void ToolSelectionManager::BuyTool() {
    // Owned ignores the visit's unlocks, so a tool unlocked only for this visit can still be
    // bought.
    if (Owned(toolIndex)) return;
    if (!BuyEntry(prefs(), prices,
                  {.log = log(),
                   .lowCash = lowCashText,
                   .refusal = "ToolSelectionManager: refused a negative price for tool ",
                   .item = toolIndex},
                  "ToolSelectionManager: no price for tool "))
        return;
    SetText(cashText, std::to_string(prefs().GetInt(keys::GameScore, 0)));
    prefs().SetInt(keys::Tool(toolIndex), 1);
    Show(purchaseParticle, true);
    UpdateUI();
}

void ToolSelectionManager::WatchUnlock() {
    // Writes to the visit's list and not to the store; a tool whose key is already 1 needs no
    // entry there.
    if (prefs().GetInt(keys::Tool(toolIndex), 0) == 0) UnlockForVisit(tempUnlocks, toolIndex);
    Show(purchaseParticle, true);
    UpdateUI();
}

void ToolSelectionManager::SelectTool() {
    // No ownership check: the select control is shown only for owned or temporarily
    // unlocked tools, and the choice is stored like any other.
    prefs().SetInt(keys::SelectedTool, toolIndex);
    log().Info("Tool Selected: " + std::to_string(toolIndex));
}

bool ToolSelectionManager::Owned(int index) const {
    return index == 0 || prefs().GetInt(keys::Tool(index), 0) == 1;
}

}  // namespace cb
