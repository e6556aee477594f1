// The engine log: lines kept in order within their bound, each reading its own text, and what
// of them reaches stderr.
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <string>

namespace cb {
namespace {

std::string Numbered(size_t i) { return "line number " + std::to_string(i) + " of the run"; }

// Past its bound the log drops the oldest half; what it keeps must still read as written,
// repeated texts and distinct ones alike (they share storage per distinct text).
TEST(LogTest, TrimmingKeepsTheNewestHalfWithTheirOwnTexts) {
    Log log;
    for (size_t i = 0; i < Log::kMaxLines; ++i) {
        if (i % 2) log.Info("Attacking Player!");
        else log.Warning(Numbered(i));
    }
    ASSERT_EQ(log.Lines().size(), Log::kMaxLines);
    // Re-log the oldest line from its own view: the trim that this write causes drops it.
    log.Warning(log.Lines().front().text);

    const auto& lines = log.Lines();
    ASSERT_EQ(lines.size(), Log::kMaxLines / 2 + 1);
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
        const size_t i = k + Log::kMaxLines / 2;
        if (i % 2) {
            ASSERT_EQ(lines[k].text, "Attacking Player!") << i;
            ASSERT_EQ(lines[k].level, LogLevel::Info);
        } else {
            ASSERT_EQ(lines[k].text, Numbered(i)) << i;
            ASSERT_EQ(lines[k].level, LogLevel::Warning);
        }
    }
    EXPECT_EQ(lines.back().text, Numbered(0));
    EXPECT_EQ(log.Count("Attacking Player!"), static_cast<int>(Log::kMaxLines / 4));
    EXPECT_FALSE(log.Contains(Numbered(2)));

    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
    log.Info("Attacking Player!");
    EXPECT_EQ(log.Count("Attacking Player!"), 1);
}

}  // namespace
}  // namespace cb

namespace cb {
namespace {

// The game's own lines keep their level in the log but reach stderr only when every line is
// echoed; the program's warnings and errors always do.
TEST(LogEchoTest, TheGamesOwnLinesShowOnlyWhenEverythingIsEchoed) {
    struct Case {
        LogEcho echo;
        bool gameShown;
        bool problemShown;
    };
    for (const Case c : {Case{LogEcho::Off, false, false}, Case{LogEcho::Problems, false, true},
                         Case{LogEcho::Everything, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.echo));
        Log log;
        log.SetEcho(c.echo);
        ::testing::internal::CaptureStderr();
        log.Game(LogLevel::Error, "police");
        log.Error("the store cannot be opened");
        const std::string shown = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown.find("police") != std::string::npos, c.gameShown) << shown;
        EXPECT_EQ(shown.find("the store cannot be opened") != std::string::npos, c.problemShown)
            << shown;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "police"));
    }
}

}  // namespace
}  // namespace cb
