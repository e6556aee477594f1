#pragma once
// The priced carousel, the rules every selection screen shares (the prisoners, the tools, the
// rewards hub's line-up and the horror menu's characters), written once:
//   - one entry shown at a time; next and previous wrap around both ends;
//   - an entry is available when it is owned (the screen's store key says so) or, where the
//     screen offers watch-to-unlock, unlocked for this visit only (a list rebuilt on every
//     visit, never stored);
//   - the shown entry's controls: available, the select control shows and the buy control
//     hides; otherwise the reverse, with the entry's price in the price label (empty for an
//     entry without a price);
//   - buying pays the entry's price through the wallet (wallet.h: equal cash covers it, a
//     negative price is refused, short cash shows the low-cash notice); an entry without a
//     price cannot be bought.
// What the screen records for a purchase or a choice (its own keys) stays with the screen.
//
//     index = CarouselNext(index, count);
//     ShowPricedEntry({.available = Owned(index) || UnlockedForVisit(visit, index),
//                      .prices = prices, .index = index, .buy = buyButton,
//                      .select = selectButton, .price = priceText, .availableText = "0"});

#include <string>
#include <string_view>
#include <vector>

#include "foundation/wallet.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace cb {

class Text;

// A control to show or hide: an object, or a component's object.
struct ShownPart {
    SceneObject* object = nullptr;
    ShownPart(const Ref<SceneObject>& o) : object(o.get()) {}  // NOLINT: as the screens hold it
    template <class C>
    ShownPart(const Ref<C>& part) : object(part ? part->object() : nullptr) {}  // NOLINT
};

// The entry after (before) `index` of `count`, wrapping; `index` as it is when there are none.
[[nodiscard]] int CarouselNext(int index, int count);
[[nodiscard]] int CarouselPrevious(int index, int count);

// This visit's unlocks, one flag an entry.
void BeginVisit(std::vector<bool>& visit, int count);
void UnlockForVisit(std::vector<bool>& visit, int index);  // an index out of range is ignored
[[nodiscard]] bool UnlockedForVisit(const std::vector<bool>& visit, int index);

// The price label's text for a locked entry: its price, or empty when it has none.
[[nodiscard]] std::string PriceText(const std::vector<int>& prices, int index);

// The shown entry's controls. Transient: built for one call.
struct PricedEntry {
    bool available = false;
    const std::vector<int>& prices;
    int index = 0;
    ShownPart buy;
    ShownPart select;
    const Ref<Text>& price;
    // The price label of an available entry; null leaves the label as it is.
    const char* availableText = nullptr;
};
void ShowPricedEntry(const PricedEntry& entry);

// Pays for entry `notices.item` at its price from `prices`; false, having paid nothing, when
// it has no price (a warning "<noPrice><index>") or the wallet refuses (see TrySpend).
[[nodiscard]] bool BuyEntry(PrefStore& prefs, const std::vector<int>& prices,
                            const SpendNotices& notices, std::string_view noPrice);

}  // namespace cb
