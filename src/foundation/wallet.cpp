#include "foundation/wallet.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "foundation/scene_refs.h"
#include "platform/core/error.h"
#include "platform/store/pref_store.h"

namespace cb {

SpendResult TrySpend(PrefStore& prefs, int price, std::string_view cashKey) {
    if (price < 0) return SpendResult::Refused;
    const int cash = prefs.GetInt(cashKey, 0);
    // A negative balance (a damaged store) covers no price, not even a free one: both sides
    // are then in range, so the difference cannot overflow.
    if (cash < price) return SpendResult::Short;
    prefs.SetInt(cashKey, cash - price);
    return SpendResult::Spent;
}

bool TrySpend(PrefStore& prefs, int price, const SpendNotices& notices) {
    switch (TrySpend(prefs, price, notices.cashKey)) {
        case SpendResult::Refused:
            Warn(notices.log, notices.refusal, notices.item);
            return false;
        case SpendResult::Short:
            Show(notices.lowCash, true);
            return false;
        case SpendResult::Spent:
            break;
    }
    return true;
}

bool GrantCash(PrefStore& prefs, int amount, std::string_view cashKey) {
    if (amount < 0) return false;
    const int64_t sum = static_cast<int64_t>(prefs.GetInt(cashKey, 0)) + amount;
    prefs.SetInt(cashKey, static_cast<int>(std::min<int64_t>(sum, INT_MAX)));
    return true;
}

}  // namespace cb
