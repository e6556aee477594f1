// World::Context: one value of a type per world, made on first use, gone with the world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"

namespace cb {
namespace {

struct Tally {
    int count = 0;
};
struct Names {
    std::vector<std::string> list;
    int* destroyed = nullptr;
    ~Names() {
        if (destroyed) ++*destroyed;
    }
};

TEST(WorldContextTest, EachWorldHoldsItsOwnValueOfEachType) {
    World a;
    World b;
    EXPECT_EQ(a.Context<Tally>().count, 0);  // value-initialised on first use
    a.Context<Tally>().count = 3;
    b.Context<Tally>().count = 5;
    a.Context<Names>().list.push_back("shop");
    EXPECT_EQ(a.Context<Tally>().count, 3);
    EXPECT_EQ(b.Context<Tally>().count, 5);
    EXPECT_EQ(a.Context<Names>().list.size(), 1u);
    EXPECT_TRUE(b.Context<Names>().list.empty());
    EXPECT_EQ(&a.Context<Tally>(), &a.Context<Tally>());  // the same value on every call
}

// Reads the world's names when its object goes.
class Reader : public GameBehaviour {
    CB_BEHAVIOUR(Reader)
public:
    int* seen = nullptr;
    void OnDestroy() override { *seen = static_cast<int>(world().Context<Names>().list.size()); }
};

TEST(WorldContextTest, TheValueDiesWithItsWorldAfterTheScenes) {
    int destroyed = 0;
    int seen_in_on_destroy = -1;
    {
        World w;
        w.Context<Names>().destroyed = &destroyed;
        w.Context<Names>().list = {"a", "b"};
        w.CreateObject("R")->AddComponent<Reader>()->seen = &seen_in_on_destroy;
    }
    EXPECT_EQ(seen_in_on_destroy, 2);  // still there while the objects went
    EXPECT_EQ(destroyed, 1);
    World fresh;
    EXPECT_TRUE(fresh.Context<Names>().list.empty());
}

}  // namespace
}  // namespace cb
