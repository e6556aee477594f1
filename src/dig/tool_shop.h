#pragma once
// ToolShop: the one piece of code behind the twin item lists of the dig scene's shop panel,
// DrillShop and ShovelShop. Each item has a buy button, a select button and a cost label.
// Buying takes the cost from "GameScore" and unlocks the item for good; selecting makes it the
// drill or shovel in use, re-equips the player (DiggingManagement::ToolCheck) and closes the
// shop (GameManager::Shoppanel). The twins differ only in their keys and in the free first
// shovel, which a ToolShopKeys value describes.
//
// Ownership is read from the store once, when the shop starts; while it lives `isUnlocked` is
// the truth it shows. Short cash never changes stored state: the money screen opens instead
// (MyShop::MoneyScreen).

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Button;
class Text;

// What tells one twin from the other.
struct ToolShopKeys {
    std::string (*unlockKey)(int item);  // "UnlockedDrill_<n>" or "Unlockedshovel_<n>"
    const char* selectionKey;            // "SelectToolDrill" or "SelectToolShovel"
    bool firstItemFree;                  // item 0 is unlocked (and its key written) at every start
};

class ToolShop : public GameBehaviour {
    CB_OPS(ToolShop, LoadUnlockStates, UpdateButtonStates, UnlockItem, SelectItem)
public:
    // --- scene references (same order and length; the number of buy buttons is the number
    // of items) -------------------------------------------------------------------------------
    std::vector<Ref<Button>> buyButtons;  // the label inside shows a locked item's cost
    std::vector<Ref<Button>> selectButtons;
    std::vector<Ref<Text>> costTexts;  // an entry may be empty
    std::vector<int> objectCosts;      // cash price per item

    // --- state ---------------------------------------------------------------------------------
    std::vector<bool> isUnlocked;  // one per item, built when the shop starts
    int selectedObjectIndex = -1;  // the stored selection, loaded when the shop starts

    void Start() override;

    // --- operations ----------------------------------------------------------------------------
    void LoadUnlockStates();
    void UpdateButtonStates();
    // The buy button of item `index`: nothing when it is owned; otherwise buys it when the
    // cash covers the cost, else opens the money screen.
    void UnlockItem(int index);
    // The select button of item `index`: nothing when it is locked; otherwise stores it as the
    // tool in use, re-equips and closes the shop.
    void SelectItem(int index);
    // Takes `amount` from "GameScore" when the cash covers it (equal counts); else changes
    // nothing and returns false.
    bool SpendCurrency(int amount);

    [[nodiscard]] const ToolShopKeys& shopKeys() const { return keys_; }

protected:
    explicit ToolShop(ToolShopKeys keys);

private:
    [[nodiscard]] bool Unlocked(int index) const;
    [[nodiscard]] const int* Cost(int index) const;  // null when the content gave no price
    ToolShopKeys keys_;
};

}  // namespace cb
