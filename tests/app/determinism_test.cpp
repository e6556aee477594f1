// Same seed and same inputs give the same game: the dig loop hashed over every transform.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "app/scenario.h"
#include "content/content.h"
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
    }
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

TEST(DeterminismTest, TheFirstSaleReplaysExactlyForTheSameSeed) {
    EXPECT_EQ(PlayFirstSale(11), PlayFirstSale(11));
}

}  // namespace
}  // namespace cb
