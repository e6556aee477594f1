#include "menus/tool_selection_manager.h"

#include <string>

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
    if (static_cast<int>(prices.size()) < totalTools)
        Warn(log(), "ToolSelectionManager: fewer prices than tool models");
    // A fresh list on every activation: a temporary unlock ends when the screen shows again.
    tempUnlocks.assign(static_cast<size_t>(totalTools), false);
    for (const auto& model : toolModels) Show(model, false);
    if (totalTools > 0) ShowTool(0);
    SetText(cashText, std::to_string(prefs().GetInt(keys::GameScore, 0)));
}

void ToolSelectionManager::ShowTool(int index) {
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
    return index >= 0 && index < static_cast<int>(tempUnlocks.size()) &&
           tempUnlocks[static_cast<size_t>(index)];
}

void ToolSelectionManager::UpdateUI() {
    if (toolIndex == 0 || IsToolUnlocked(toolIndex)) {
        Show(buyButton, false);
        Show(selectButton, true);
        SetText(priceText, "0");
        return;
    }
    const bool priced = toolIndex >= 0 && toolIndex < static_cast<int>(prices.size());
    SetText(priceText, priced ? std::to_string(prices[static_cast<size_t>(toolIndex)]) : "");
    Show(buyButton, true);
    Show(selectButton, false);
}

void ToolSelectionManager::NextTool() {
    if (totalTools <= 0) return;
    ShowTool((toolIndex + 1) % totalTools);
}

void ToolSelectionManager::PreviousTool() {
    if (totalTools <= 0) return;
    ShowTool((toolIndex + totalTools - 1) % totalTools);
}

void ToolSelectionManager::BuyTool() {
    if (Owned(toolIndex)) return;
    CB_FAIL_COND_MSG(toolIndex < 0 || toolIndex >= static_cast<int>(prices.size()), log(),
                     "ToolSelectionManager: no price for tool ", toolIndex);
    if (!TrySpend(prefs(), prices[static_cast<size_t>(toolIndex)],
                  {.log = log(),
                   .lowCash = lowCashText,
                   .refusal = "ToolSelectionManager: refused a negative price for tool ",
                   .item = toolIndex}))
        return;
    SetText(cashText, std::to_string(prefs().GetInt(keys::GameScore, 0)));
    prefs().SetInt(keys::Tool(toolIndex), 1);
    Show(purchaseParticle, true);
    UpdateUI();
}

void ToolSelectionManager::WatchUnlock() {
    if (prefs().GetInt(keys::Tool(toolIndex), 0) == 0 && toolIndex >= 0 &&
        toolIndex < static_cast<int>(tempUnlocks.size()))
        tempUnlocks[static_cast<size_t>(toolIndex)] = true;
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
