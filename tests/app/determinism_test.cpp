// Same seed and same inputs give the same game: the dig loop, hashed by the one state hash the
// replays compare (app/state_hash.h: scenes, store, every object, the random generator).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

#include "app/scenario.h"
#include "app/state_hash.h"
#include "content/content.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"

namespace cb {
namespace {

uint64_t PlayFirstSale(uint64_t seed) {
    WorldOptions o;
    o.seed = seed;
    World w(o);
    RegisterContent(w);
    std::ostringstream out;
    ScenarioRunner runner(w, out);
    for (const auto& s : BuiltinScenarios())
        if (s.name == "dig-first-sale") {
            ScenarioResult r = s.run(runner);
            EXPECT_EQ(r.exitCode, 0) << r.message;
        }
    return StateHash(w);
}

// Handles come from one process-wide table that recycles freed slots last-in first-out, so
// what earlier worlds in the process freed decides the order of the next world's handles.
// Freeing a block larger than a world's share of the table in one order or the other makes
// the next world take its handles in ascending or descending slot order: every pair of them
// flips between the two.
enum class SlotOrder { Ascending, Descending };
void HandOutSlotsIn(SlotOrder order) {
    std::vector<std::unique_ptr<Object>> block;
    for (int i = 0; i < 100000; ++i) block.push_back(std::make_unique<Object>());
    auto by_slot = [](const auto& x, const auto& y) { return x->Handle().index < y->Handle().index; };
    std::sort(block.begin(), block.end(), by_slot);
    if (order == SlotOrder::Descending) std::reverse(block.begin(), block.end());
    while (!block.empty()) block.pop_back();  // the front is freed last, so handed out first
}

// The outcome is a function of the seed and the inputs alone, never of what the process did
// before it.
TEST(DeterminismTest, TheFirstSaleReplaysExactlyForTheSameSeed) {
    HandOutSlotsIn(SlotOrder::Ascending);
    const uint64_t ascending = PlayFirstSale(11);
    HandOutSlotsIn(SlotOrder::Descending);
    EXPECT_EQ(PlayFirstSale(11), ascending);
}

// The hash sees what the seed decides, so the replay check above cannot pass by hashing
// nothing that varies.
TEST(DeterminismTest, AnotherSeedPlaysAnotherGame) {
    EXPECT_NE(PlayFirstSale(12), PlayFirstSale(11));
}

}  // namespace
}  // namespace cb
