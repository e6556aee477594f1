// Same seed and same inputs give the same game: the dig loop hashed over every transform,
// the music that plays and the random generator's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "app/scenario.h"
#include "content/content.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"

namespace cb {
namespace {

uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull; }

uint64_t HashFloat(uint64_t h, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return Mix(h, bits);
}

uint64_t StateHash(World& w) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (SceneObject* o : w.objects()) {
        if (!o || o->destroyed()) continue;
        Vec3 p = o->position();
        Quat q = o->rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) h = HashFloat(h, f);
        h = Mix(h, o->activeInHierarchy());
        // What plays where: the music track is the seed's pick.
        for (AudioSource* source : o->GetComponents<AudioSource>())
            if (source->isPlayingClip()) h = Mix(h, std::hash<std::string>{}(source->clip.name()));
    }
    // The generator's state: the seed and how many numbers the game drew.
    h = Mix(h, w.random().NextU64());
    return Mix(h, static_cast<uint64_t>(w.prefs().GetInt("GameScore")));
}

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
