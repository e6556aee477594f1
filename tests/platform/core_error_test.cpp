// The error policy: assertions for programmer errors, fail-soft checks for content and input.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/core/error.h"

namespace cb {
namespace {

// Counts the calls to Counted, which passes its argument through. Placed in a macro argument, it
// shows whether that argument was evaluated.
int g_evaluations = 0;
int Counted(int value) {
    ++g_evaluations;
    return value;
}

// A price lookup as a shop writes it: an index from a button, prices from the content.
int PriceOf(Log& log, const int* prices, int count, int index) {
    // The macro returns -1 from PriceOf when the condition is true, so prices is not read with a
    // bad index. With a count of 2, indices 0 and 1 pass while 2 and -1 fail.
    CB_FAIL_COND_V_MSG(index < 0 || index >= count, -1, log, "Shop: no price for item ", index);
    return prices[index];
}

void Select(Log& log, int& selected, int count, int index) {
    // Counted sits in the message and not in the condition, so the counter rises when the message
    // is built, not when the check is made.
    CB_FAIL_COND_MSG(index < 0 || index >= count, log, "Shop: no item ", Counted(index));
    selected = index;
}

TEST(ErrorTest, ConcatJoinsTextAndIntegersAsWritten) {
    const std::string name = "Shoppanel";
    const struct {
        std::string got, want;
    } cases[] = {
        {Concat("no item ", 3), "no item 3"},
        {Concat("refused a negative cost ", -20, " for item ", 1),
         "refused a negative cost -20 for item 1"},
        {Concat(std::string_view("panel \""), name, '"'), "panel \"Shoppanel\""},
        {Concat(size_t{7}, "/", uint32_t{8}, "/", int64_t{-9}), "7/8/-9"},
        {Concat("empty: ", std::string(), "."), "empty: ."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ErrorTest, FailSoftLogsOneWarningAndReturnsTheGivenValue) {
    Log log;
    const int prices[] = {100, 250};
    EXPECT_EQ(PriceOf(log, prices, 2, 1), 250);
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_EQ(PriceOf(log, prices, 2, 2), -1);
    EXPECT_EQ(PriceOf(log, prices, 2, -1), -1);
    // The earlier valid lookup wrote nothing, so two failures must give exactly two lines.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Shop: no price for item 2"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Shop: no price for item -1"));
}

TEST(ErrorTest, FailSoftBuildsItsMessageOnlyWhenTheCheckFails) {
    Log log;
    int selected = 0;
    // The counter is global and shared with other tests, so it is reset before use.
    g_evaluations = 0;
    Select(log, selected, 3, 2);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(g_evaluations, 0);
    EXPECT_TRUE(log.Lines().empty());

    Select(log, selected, 3, 5);
    EXPECT_EQ(selected, 2);  // returned before the change
    EXPECT_EQ(g_evaluations, 1);
    EXPECT_EQ(log.Count("Shop: no item 5"), 1);
}

TEST(ErrorTest, WarnWritesOneLineAndGoesOn) {
    Log log;
    Warn(log, "BoySelection: only the first ", 6, " entries are used");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_EQ(log.Lines()[0].text, "BoySelection: only the first 6 entries are used");
}

#if CB_ASSERTS_ENABLED
TEST(ErrorDeathTest, AssertStopsWithThePlaceAndTheCondition) {
    // In this style the child process runs the test binary afresh up to the death statement,
    // instead of continuing from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int slot = 3;
    // The line number is matched by a pattern, so edits above do not break the test; the condition
    // must appear as written in the source.
    EXPECT_DEATH(CB_ASSERT(slot < 2), "core_error_test.cpp:[0-9]+: assertion failed: slot < 2");
    EXPECT_DEATH(CB_ASSERT_MSG(slot < 2, "slot out of range"), "slot < 2 - slot out of range");
    CB_ASSERT(slot == 3);  // holds: nothing happens
}
#else
TEST(ErrorTest, AssertIsNotEvaluatedInOptimisedBuilds) {
    g_evaluations = 0;
    // The condition is false, so evaluating it would both raise the counter and fail the
    // assertion. A count of 0 shows that the whole expression is skipped.
    CB_ASSERT(Counted(0) == 1);
    CB_ASSERT_MSG(Counted(0) == 1, "never evaluated");
    EXPECT_EQ(g_evaluations, 0);
}
#endif

}  // namespace
}  // namespace cb
