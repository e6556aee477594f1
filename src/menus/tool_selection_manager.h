#pragma once
// ToolSelectionManager: the tool selection screen. It shows one 3D tool model at a time with
// next and previous controls, a price, a buy control, a select control and the current cash.
// Tool n is owned when "Tool<n>" is 1; tool 0 is always owned and has no key. The choice is
// stored as "SelectedTool", which the dig game manager reads when the dig scene starts.
//
// The watch-to-unlock control unlocks the shown tool for this visit only: `tempUnlocks` is
// made afresh each time the screen is activated.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Text;

class ToolSelectionManager : public GameBehaviour {
    CB_BEHAVIOUR(ToolSelectionManager)
    CB_OPS(ToolSelectionManager, ShowTool, UpdateUI, NextTool, PreviousTool, BuyTool, WatchUnlock,
           SelectTool)
public:
    // The screen activated last; null while none is live.
    static Ref<ToolSelectionManager> instance;

    // --- scene references ----------------------------------------------------------------------
    Ref<SceneObject> Toolparent;               // holds the tool models
    std::vector<Ref<SceneObject>> toolModels;  // one per tool; its length is the tool count
    std::vector<int> prices;                   // cash price per tool, same order

    // --- state ---------------------------------------------------------------------------------
    int toolIndex = 0;              // the tool shown now
    std::vector<bool> tempUnlocks;  // unlocked for this visit only; never stored
    int totalTools = 0;             // the number of tool models, counted when activated

    // --- labels and controls -------------------------------------------------------------------
    Ref<Text> cashText;
    Ref<Text> priceText;
    Ref<SceneObject> buyButton;
    Ref<SceneObject> selectButton;
    Ref<SceneObject> lowCashText;       // shown when the cash is short; never hidden again here
    Ref<SceneObject> purchaseParticle;  // may be absent

    void OnEnable() override;

    // --- operations ----------------------------------------------------------------------------
    void ShowTool(int index);
    // Stored ownership ("Tool<n>" = 1) or this visit's temporary unlock.
    [[nodiscard]] bool IsToolUnlocked(int index) const;
    void UpdateUI();
    void NextTool();      // wraps from the last tool to tool 0
    void PreviousTool();  // wraps from tool 0 to the last tool
    // Buys the shown tool when the cash covers its price (equal counts); an owned tool is not
    // sold again.
    void BuyTool();
    void WatchUnlock();
    // Stores the shown tool as "SelectedTool". It does not check ownership: the select control
    // shows only for an owned or temporarily unlocked tool.
    void SelectTool();

private:
    [[nodiscard]] bool Owned(int index) const;  // tool 0, or its key stored
};

}  // namespace cb
