/*
 * Steps through a wrapping list, shows one entry's controls and charges for it, with all state
 * held by the caller. The label and the purchase both find the price through EntryAt, so an index
 * without one gives an empty label and a refused purchase. BeginVisit must size the flags before
 * UnlockForVisit can set one.
 */
#include "foundation/carousel.h"

#include "foundation/scene_refs.h"
#include "platform/core/error.h"
#include "platform/ui/widgets.h"

namespace cb {

int CarouselNext(int index, int count) { return count < 1 ? index : (index + 1) % count; }

int CarouselPrevious(int index, int count) {
    // With 4 entries, index 0 gives 3 and index 3 gives 2.
    return count < 1 ? index : (index - 1 < 0 ? count - 1 : (index - 1) % count);
}

void BeginVisit(std::vector<bool>& visit, int count) {
    // Clamping first keeps a negative count from converting to a huge size_t.
    visit.assign(static_cast<size_t>(count > 0 ? count : 0), false);
}

void UnlockForVisit(std::vector<bool>& visit, int index) {
    if (index >= 0 && index < static_cast<int>(visit.size())) visit[static_cast<size_t>(index)] = true;
}

bool UnlockedForVisit(const std::vector<bool>& visit, int index) {
    return index >= 0 && index < static_cast<int>(visit.size()) && visit[static_cast<size_t>(index)];
}

std::string PriceText(const std::vector<int>& prices, int index) {
    const int* price = EntryAt(prices, index);
    return price ? std::to_string(*price) : std::string();
}

void ShowPricedEntry(const PricedEntry& e) {
    Show(e.buy.object, !e.available);
    Show(e.select.object, e.available);
    if (!e.available)
        SetText(e.price, PriceText(e.prices, e.index));
    else if (e.availableText)
        SetText(e.price, e.availableText);
}

bool BuyEntry(PrefStore& prefs, const std::vector<int>& prices, const SpendNotices& notices,
              std::string_view noPrice) {
    const int index = notices.item;
    const int* price = EntryAt(prices, index);
    // Returns before the null price could be dereferenced below.
    CB_FAIL_COND_V_MSG(!price, false, notices.log, noPrice, index);
    return TrySpend(prefs, *price, notices);
}

}  // namespace cb
