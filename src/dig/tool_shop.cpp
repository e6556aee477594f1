/*
 * Implements a tool list in which item i is the i-th entry of several parallel lists: buttons,
 * cost labels, costs and unlocked flags. Start loads ownership from the preferences, connects the
 * buttons and refreshes them. A buy press goes through UnlockItem, which pays first and then
 * records ownership; a select press goes through SelectItem, which stores the choice and has the
 * digging hand check its tool. The keys given to the constructor decide which preferences a shop
 * reads and writes.
 */
#include "dig/tool_shop.h"

#include <string>

#include "dig/digging_management.h"
#include "dig/game_manager.h"
#include "dig/my_shop.h"
#include "foundation/scene_refs.h"
#include "foundation/wallet.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

// Gives null for an index outside the list as well as for an empty reference, so lists of unequal
// length can be walked with one index.
template <class T>
T* At(const std::vector<Ref<T>>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

}  // namespace

ToolShop::ToolShop(ToolShopKeys keys) : keys_(keys) {}

void ToolShop::Start() {
    const int items = static_cast<int>(buyButtons.size());
    // Only a warning: with five buy buttons and four costs, item 4 shows an empty price and
    // UnlockItem turns it down.
    if (static_cast<int>(selectButtons.size()) < items ||
        static_cast<int>(costTexts.size()) < items || static_cast<int>(objectCosts.size()) < items)
        Warn(log(), TypeName(), ": fewer select buttons, cost labels or costs than buy buttons");

    isUnlocked.assign(static_cast<size_t>(items), false);
    LoadUnlockStates();
    // Must follow LoadUnlockStates, which would reset the flag to false on a first start, when the
    // key is not stored yet.
    if (keys_.firstItemFree) {
        if (!isUnlocked.empty()) isUnlocked[0] = true;
        prefs().SetInt(keys_.unlockKey(0), 1);
    }

    // Connected by the shop itself, so the content only lists the buttons. The listeners hold
    // a weak handle: a button that outlives the shop then does nothing.
    Ref<ToolShop> self(this);
    for (int i = 0; i < items; ++i) {
        if (auto* buy = At(buyButtons, i))
            buy->onClick.AddListener([self, i] {
                if (auto* shop = self.get()) shop->UnlockItem(i);
            });
        if (auto* select = At(selectButtons, i))
            select->onClick.AddListener([self, i] {
                if (auto* shop = self.get()) shop->SelectItem(i);
            });
    }
    UpdateButtonStates();
}

void ToolShop::LoadUnlockStates() {
    isUnlocked.resize(buyButtons.size(), false);
    for (size_t i = 0; i < buyButtons.size(); ++i)
        isUnlocked[i] = prefs().GetInt(keys_.unlockKey(static_cast<int>(i)), 0) == 1;
    // -1 means nothing has been selected yet.
    selectedObjectIndex = prefs().GetInt(keys_.selectionKey, -1);
}

void ToolShop::UpdateButtonStates() {
    for (int i = 0; i < static_cast<int>(buyButtons.size()); ++i) {
        const bool unlocked = Unlocked(i);
        const int* cost = Cost(i);
        const std::string price = cost ? std::to_string(*cost) : std::string();
        if (auto* buy = At(buyButtons, i)) {
            if (unlocked) {
                Show(buy, false);
                Show(At(selectButtons, i), true);
            } else {
                // A locked item's buy button is left as the content shows it.
                if (auto* label = buy->object()->GetComponentInChildren<Text>(true))
                    label->text = price;
                Show(At(selectButtons, i), false);
            }
        }
        // Outside the buy button's test, so the cost label is kept current even for an item whose
        // button is missing.
        if (auto* label = At(costTexts, i)) label->text = unlocked ? "Unlocked" : price;
    }
}

void ToolShop::UnlockItem(int index) {
    CB_FAIL_COND_MSG(index < 0 || index >= static_cast<int>(isUnlocked.size()), log(), TypeName(),
                     ": no item ", index);
    // An owned item returns before any money is touched, so a repeated press cannot charge twice.
    if (Unlocked(index)) return;
    const int* cost = Cost(index);
    CB_FAIL_COND_MSG(!cost, log(), TypeName(), ": no cost for item ", index);
    if (SpendCurrency(*cost)) {
        // The flag is set before the refresh because UpdateButtonStates reads it, not the stored
        // key.
        isUnlocked[static_cast<size_t>(index)] = true;
        prefs().SetInt(keys_.unlockKey(index), 1);
        UpdateButtonStates();
        if (auto* shop = MyShop::ins.get()) shop->PlayClip(MyShop::kClipMoney);
    } else if (auto* shop = MyShop::ins.get()) {
        shop->MoneyScreen();
    }
}

void ToolShop::SelectItem(int index) {
    CB_FAIL_COND_MSG(index < 0 || index >= static_cast<int>(isUnlocked.size()), log(), TypeName(),
                     ": no item ", index);
    if (!Unlocked(index)) return;
    selectedObjectIndex = index;
    // Stored before ToolCheck is called, so the new choice is already in the preferences by then.
    prefs().SetInt(keys_.selectionKey, index);
    UpdateButtonStates();
    if (auto* digging = DiggingManagement::instance.get()) digging->ToolCheck();
    if (auto* gm = GameManager::instance.get())
        if (auto* panel = gm->Shoppanel.get()) panel->SetActive(false);
    if (auto* shop = MyShop::ins.get()) shop->PlayClip(MyShop::kClipTab);
}

bool ToolShop::SpendCurrency(int amount) {
    const SpendResult paid = TrySpend(prefs(), amount);
    if (paid == SpendResult::Refused) Warn(log(), TypeName(), ": refused a negative cost ", amount);
    // Both a refused cost and any other unpaid result give false, and UnlockItem then opens the
    // money screen.
    return paid == SpendResult::Spent;
}

bool ToolShop::Unlocked(int index) const {
    // An index out of range counts as locked.
    return index >= 0 && index < static_cast<int>(isUnlocked.size()) &&
           isUnlocked[static_cast<size_t>(index)];
}

const int* ToolShop::Cost(int index) const {
    // Null means no cost is listed, which differs from a cost of 0. The pointer leads into
    // objectCosts and must not be kept across a change to that list.
    if (index < 0 || index >= static_cast<int>(objectCosts.size())) return nullptr;
    return &objectCosts[static_cast<size_t>(index)];
}

}  // namespace cb
