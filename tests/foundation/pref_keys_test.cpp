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

TEST(PrefKeysTest, FreshInstallReadsTheDocumentedDefaults) {
    Log log;
    PrefStore store("", &log);
    EXPECT_EQ(store.GetInt(keys::GameScore), 0);
    EXPECT_EQ(store.GetInt(keys::Firsttime), 0);
    EXPECT_EQ(store.GetInt(keys::SelectMode), 0);
    EXPECT_EQ(store.GetInt(keys::Tooltype), keys::kToolTypeShovel);
    EXPECT_EQ(store.GetInt(keys::SelectedTool), 0);
    EXPECT_EQ(store.GetInt(keys::CurrentMissionIndex, keys::kDefaultMissionIndex), -1);
    EXPECT_EQ(store.GetInt(keys::SelectToolShovel, keys::kDefaultSelectToolShovel), -1);
    EXPECT_EQ(store.GetInt(keys::SelectToolDrill, keys::kShopDefaultSelectToolDrill), -1);
    EXPECT_EQ(store.GetInt(keys::SelectToolDrill, keys::kDigDefaultSelectToolDrill), 0);
    EXPECT_EQ(store.GetInt(keys::Boy, keys::kDefaultBoyMask), 1);
    EXPECT_EQ(store.GetFloat(keys::Sensitivity, keys::kDefaultSensitivity), 50.f);
    EXPECT_EQ(store.GetFloat(keys::Volume, keys::kDefaultVolume), 1.f);
    EXPECT_EQ(store.GetString(keys::SceneName), "");
    EXPECT_FALSE(store.HasKey(keys::UnlockedShovel(0)));
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace cb
