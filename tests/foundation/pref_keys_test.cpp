#include "foundation/pref_keys.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "platform/core/log.h"
#include "platform/store/pref_store.h"

namespace cb {
namespace {

TEST(PrefKeysTest, FamilyKeysArePrefixPlusPlainDecimal) {
    struct Case {
        std::string key;
        const char* expected;
    };
    const Case cases[] = {
        {keys::Tool(10), "Tool10"},
        {keys::Tool(1), "Tool1"},
        {keys::UnlockedShovel(0), "Unlockedshovel_0"},
        {keys::UnlockedDrill(3), "UnlockedDrill_3"},
        {keys::Doll(7), "Doll7"},
        {keys::UnlockGoat(2), "unlockgoat2"},
        {keys::RewardClaimed(6), "reward_claimed_6"},
        {keys::QuestValue(12), "quest_value_12"},
        {keys::QuestClaimed(100), "quest_claimed_100"},
        {keys::Tool(INT_MAX), "Tool2147483647"},
        // Never a real index; kept distinct from every valid key rather than clamped onto one.
        {keys::Tool(-1), "Tool-1"},
        {keys::Doll(INT_MIN), "Doll-2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.key, c.expected);
}

// A fixed key that read as a family member (or two families that overlap) would let one
// screen's progress overwrite another's.
TEST(PrefKeysTest, NoTwoCatalogueEntriesShareAKey) {
    std::set<std::string> seen;
    size_t total = 0;
    for (std::string_view key : keys::kFixedKeys) {
        seen.emplace(key);
        ++total;
    }
    for (std::string_view prefix : keys::kFamilyPrefixes) {
        for (int n = 0; n < 200; ++n) {
            seen.emplace(std::string(prefix) + std::to_string(n));
            ++total;
        }
    }
    EXPECT_EQ(seen.size(), total);
}

// The rules behind the defaults, not their values: what a fresh install must read.
TEST(PrefKeysTest, DefaultsKeepTheirRules) {
    // Readers of the tool type pass no default: an empty store must read as the shovel.
    PrefStore store("", nullptr);
    EXPECT_EQ(store.GetInt(keys::Tooltype), keys::kToolTypeShovel);
    EXPECT_NE(keys::kToolTypeShovel, keys::kToolTypeDrill);
    // Entry 0 of the owned-characters mask is always owned.
    EXPECT_EQ(keys::kDefaultBoyMask & 1, 1);
    // "None yet" defaults are no valid index; digging's drill reading is the first model.
    EXPECT_LT(keys::kDefaultMissionIndex, 0);
    EXPECT_LT(keys::kDefaultSelectToolShovel, 0);
    EXPECT_LT(keys::kShopDefaultSelectToolDrill, 0);
    EXPECT_EQ(keys::kDigDefaultSelectToolDrill, 0);
    // The master volume is a fraction.
    EXPECT_GE(keys::kDefaultVolume, 0.f);
    EXPECT_LE(keys::kDefaultVolume, 1.f);
}

}  // namespace
}  // namespace cb
