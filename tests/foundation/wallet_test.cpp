/*
 * Checks the rules for cash held in the preference store: a price is paid only from a balance that
 * covers it, a grant stops at INT_MAX, and negative amounts are refused with the balance
 * untouched. Tables of cases set a starting balance, make one call, then compare the answer and
 * what is stored. The notice tests need a World, because that form of TrySpend also shows an
 * object or logs a warning.
 */
#include "foundation/wallet.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "foundation/pref_keys.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"

namespace cb {
namespace {

// gtest builds a new fixture for each test, so no balance carries over. log is declared before
// prefs because prefs is given its address; it is also destroyed after it.
class WalletTest : public ::testing::Test {
protected:
    Log log;
    PrefStore prefs{"", &log};
};

TEST_F(WalletTest, PaysOnlyWhatTheCashCovers) {
    struct Case {
        const char* what;
        std::optional<int> cash;  // none: the key was never written
        int price;
        SpendResult expected;
        std::optional<int> after;  // none: the key stays unwritten
    };
    // In the last row INT_MIN - INT_MAX does not fit in an int, so cash and price must be compared
    // before anything is subtracted. A free item with nothing stored counts as paid and writes a
    // 0, while a short call leaves the key unwritten.
    const Case cases[] = {
        {"enough cash", 500, 120, SpendResult::Spent, 380},
        {"exactly enough", 120, 120, SpendResult::Spent, 0},
        {"free item", 7, 0, SpendResult::Spent, 7},
        {"short by one", 119, 120, SpendResult::Short, 119},
        {"nothing stored yet", std::nullopt, 1, SpendResult::Short, std::nullopt},
        {"free item with nothing stored", std::nullopt, 0, SpendResult::Spent, 0},
        {"negative price would add cash", 100, -50, SpendResult::Refused, 100},
        {"most negative price", 100, INT_MIN, SpendResult::Refused, 100},
        {"whole int range spent", INT_MAX, INT_MAX, SpendResult::Spent, 0},
        {"largest price, short", INT_MAX - 1, INT_MAX, SpendResult::Short, INT_MAX - 1},
        {"largest cash, small price", INT_MAX, 1, SpendResult::Spent, INT_MAX - 1},
        // A damaged store never pays and never sinks further.
        {"negative balance, free item", -5, 0, SpendResult::Short, -5},
        {"most negative balance", INT_MIN, INT_MAX, SpendResult::Short, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one store; without this, a row with no cash would start from the previous
        // row's balance.
        prefs.DeleteKey(keys::GameScore);
        if (c.cash) prefs.SetInt(keys::GameScore, *c.cash);
        EXPECT_EQ(TrySpend(prefs, c.price), c.expected);
        EXPECT_EQ(prefs.HasKey(keys::GameScore), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(prefs.GetInt(keys::GameScore), *c.after);
        }
    }
}

TEST_F(WalletTest, GrantsAddCashUpToTheIntRangeAndRefuseNegatives) {
    struct Case {
        const char* what;
        std::optional<int> cash;
        int amount;
        bool granted;
        std::optional<int> after;
    };
    // A grant past the range is cut, not refused: INT_MAX - 5 plus 100 stores INT_MAX and still
    // returns true, though only 5 was added.
    const Case cases[] = {
        {"a reward", 250, 100, true, 350},
        {"nothing stored yet", std::nullopt, 40, true, 40},
        {"zero", 7, 0, true, 7},
        {"past the int range", INT_MAX - 5, 100, true, INT_MAX},
        {"largest amount on largest cash", INT_MAX, INT_MAX, true, INT_MAX},
        {"negative would take cash", 100, -50, false, 100},
        {"negative with nothing stored", std::nullopt, -1, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.DeleteKey(keys::GameScore);
        if (c.cash) prefs.SetInt(keys::GameScore, *c.cash);
        EXPECT_EQ(GrantCash(prefs, c.amount), c.granted);
        EXPECT_EQ(prefs.HasKey(keys::GameScore), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(prefs.GetInt(keys::GameScore), *c.after);
        }
    }
}

TEST_F(WalletTest, PaysFromTheGivenPurseOnly) {
    prefs.SetInt(keys::GameScore, 1000);
    prefs.SetInt(keys::TotalCash, 300);
    // 300 - 200 leaves 100, which does not cover a second 200. GameScore could pay for both, so
    // spending from the wrong key would show.
    EXPECT_EQ(TrySpend(prefs, 200, keys::TotalCash), SpendResult::Spent);
    EXPECT_EQ(prefs.GetInt(keys::TotalCash), 100);
    EXPECT_EQ(TrySpend(prefs, 200, keys::TotalCash), SpendResult::Short);
    EXPECT_EQ(prefs.GetInt(keys::TotalCash), 100);
    EXPECT_EQ(prefs.GetInt(keys::GameScore), 1000);
}

// The selection screens' form: the outcome answered with the screen's notice or warning.
TEST(WalletNoticesTest, EachOutcomeGetsItsOwnAnswer) {
    struct Case {
        const char* what;
        int cash, price;
        bool paid, noticeShown;
        const char* warning;  // empty: none
        int after;
    };
    const Case cases[] = {
        {"paid", 300, 120, true, false, "", 180},
        {"exactly enough", 120, 120, true, false, "", 0},
        {"short", 100, 120, false, true, "", 100},
        {"refused", 100, -1, false, false, "Shop: refused a negative price for item 4", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        SceneObject* notice = world.CreateObject("LowCashText");
        // Hidden first, so that a visible notice can only come from the call.
        notice->SetActive(false);
        world.prefs().SetInt(keys::GameScore, c.cash);
        const Ref<SceneObject> lowCash = notice;
        // This form returns a bool, so short and refused both read as false; the notice and the
        // warning tell them apart. The item number ends the refusal text.
        const bool paid = TrySpend(world.prefs(), c.price,
                                   {.log = world.log(),
                                    .lowCash = lowCash,
                                    .refusal = "Shop: refused a negative price for item ",
                                    .item = 4});
        EXPECT_EQ(paid, c.paid);
        EXPECT_EQ(notice->activeSelf(), c.noticeShown);
        if (*c.warning)
            EXPECT_TRUE(world.log().Contains(LogLevel::Warning, c.warning));
        else
            EXPECT_TRUE(world.log().Lines().empty());
        EXPECT_EQ(world.prefs().GetInt(keys::GameScore), c.after);
    }
}

TEST(WalletNoticesTest, AnAbsentNoticeAndAnotherPurseAreFine) {
    World world;
    world.prefs().SetInt(keys::TotalCash, 10);
    const Ref<SceneObject> none;
    // 10 does not cover 20, so this takes the path that would show a notice, with none to show;
    // the next call spends the 10 exactly.
    EXPECT_FALSE(TrySpend(world.prefs(), 20,
                          {.log = world.log(), .lowCash = none, .cashKey = keys::TotalCash}));
    EXPECT_TRUE(TrySpend(world.prefs(), 10,
                         {.log = world.log(), .lowCash = none, .cashKey = keys::TotalCash}));
    EXPECT_EQ(world.prefs().GetInt(keys::TotalCash), 0);
    EXPECT_FALSE(world.prefs().HasKey(keys::GameScore));
}

}  // namespace
}  // namespace cb
