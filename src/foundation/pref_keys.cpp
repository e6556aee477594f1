/*
 * Builds the stored names of numbered entries: each public builder passes its own prefix to one
 * shared helper, which appends the number in decimal.
 */
#include "foundation/pref_keys.h"

#include <charconv>

namespace cb::keys {

namespace {

std::string Family(std::string_view prefix, int n) {
    // A 32-bit int needs at most 11 characters, so the conversion fits and its error code goes
    // unchecked. No terminator is written; the end pointer alone bounds the digits.
    char digits[12];  // "-2147483648"
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    std::string key;
    key.reserve(prefix.size() + static_cast<size_t>(end - digits));
    key.append(prefix).append(digits, end);
    return key;
}

}  // namespace

std::string UnlockedShovel(int n) { return Family(UnlockedShovelPrefix, n); }
std::string UnlockedDrill(int n) { return Family(UnlockedDrillPrefix, n); }
std::string Tool(int n) { return Family(ToolPrefix, n); }
std::string Doll(int n) { return Family(DollPrefix, n); }
std::string UnlockGoat(int n) { return Family(UnlockGoatPrefix, n); }
std::string RewardClaimed(int n) { return Family(RewardClaimedPrefix, n); }
std::string QuestValue(int n) { return Family(QuestValuePrefix, n); }
std::string QuestClaimed(int n) { return Family(QuestClaimedPrefix, n); }

}  // namespace cb::keys
