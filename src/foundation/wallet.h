#pragma once
// Spending the player's cash. Every shop and selection screen pays through TrySpend, so the
// rule lives in one place: a price is paid only when the cash covers it (equal counts), a
// negative price is refused (paying it would add cash), and a purchase never takes the stored
// cash below zero. What a screen does about the outcome stays with the screen: the warning it
// logs for a refused price, the low-cash notice or money screen it opens when short. A
// selection screen with a notice passes both and only asks whether it paid:
//
//     if (!TrySpend(prefs(), price,
//                   {.log = log(),
//                    .lowCash = lowCashText,
//                    .refusal = "ToolSelectionManager: refused a negative price for tool ",
//                    .item = toolIndex}))
//         return;

#include <string_view>

#include "foundation/pref_keys.h"
#include "platform/core/ref.h"

namespace cb {

class Log;
class PrefStore;
class SceneObject;

enum class SpendResult {
    Spent,    // the price was taken; the new cash is in the store (written, not flushed)
    Short,    // the cash does not cover the price; nothing written
    Refused,  // the price is negative; nothing read or written
};

// Takes `price` from the cash stored under `cashKey` when it covers it. The purse is
// "GameScore" unless a screen keeps its own (the character selection pays from "TotalCash").
// It does not flush: the caller flushes together with the unlock it records, so a crash never
// keeps the payment without the purchase.
[[nodiscard]] SpendResult TrySpend(PrefStore& prefs, int price,
                                   std::string_view cashKey = keys::GameScore);

// How a selection screen answers the outcome. Transient: built for one call.
struct SpendNotices {
    Log& log;
    const Ref<SceneObject>& lowCash;  // shown when short; may be absent
    std::string_view refusal;         // a refused price logs the warning "<refusal><item>"
    int item = 0;
    std::string_view cashKey = keys::GameScore;
};

// TrySpend, answered as `notices` says. True when the price was paid.
[[nodiscard]] bool TrySpend(PrefStore& prefs, int price, const SpendNotices& notices);

// Adds a reward of `amount` to the cash under `cashKey`. The sum stops at the int range's end
// instead of wrapping; a negative amount is refused (a reward never takes cash away) and
// writes nothing. Like TrySpend it does not flush. True when the amount was added.
[[nodiscard]] bool GrantCash(PrefStore& prefs, int amount,
                             std::string_view cashKey = keys::GameScore);

}  // namespace cb
