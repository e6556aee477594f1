// The bounded history of state and clip names the animator and the legacy animation keep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/name_history.h"

namespace cb {
namespace {

using anim_internal::NameHistory;

// Past its length it keeps the latest names, oldest first, each written whole over whatever
// its slot held before (a long name over a short one and back).
TEST(NameHistoryTest, KeepsTheLatestNamesOldestFirst) {
    NameHistory h;
    EXPECT_TRUE(h.Names().empty());
    std::vector<std::string> all;
    for (size_t i = 0; i < NameHistory::kLength * 2 + 5; ++i) {
        all.push_back(i % 3 == 0 ? "AVeryLongStateNameThatDoesNotFitInline" + std::to_string(i)
                                 : "S" + std::to_string(i));
        h.Add(all.back());
        const size_t kept = std::min(all.size(), NameHistory::kLength);
        ASSERT_EQ(h.Names(), std::vector<std::string>(all.end() - kept, all.end())) << i;
    }
    h.Clear();
    EXPECT_TRUE(h.Names().empty());
    h.Add("Idle");
    EXPECT_EQ(h.Names(), std::vector<std::string>{"Idle"});
}

}  // namespace
}  // namespace cb
