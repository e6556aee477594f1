// The frame profile: off it gathers nothing; on, each frame is counted and its time charged to
// the phase that spent it, a query inside a behaviour's Update to queries, not to the hook.
#include "platform/core/frame_profile.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace cb {
namespace {

// A manual clock: the test says how long each part of a frame takes, and every read of the
// clock takes one nanosecond more, so a scope that spends nothing of its own still shows.
int64_t g_now = 0;
int64_t ManualNow() { return ++g_now; }
void Spend(double ms) { g_now += static_cast<int64_t>(ms * 1e6); }

// Spends its time in its own code, then in ray casts, then inside a query scope of its own.
class Busy : public GameBehaviour {
    CB_BEHAVIOUR(Busy)
public:
    double hookMs = 0;
    double queryMs = 0;
    int rays = 0;
    void Update() override {
        Spend(hookMs);
        for (int i = 0; i < rays; ++i) world().physics().Raycast({0, 5, 0}, {0, -1, 0}, 10.f);
        if (queryMs > 0) {
            FrameProfile::Scope scope(world().profile(), FramePhase::Queries);
            Spend(queryMs);
        }
    }
};

class FrameProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.profile().SetClock(&ManualNow);
        SceneObject* floor = world.CreateObject("Floor");
        floor->AddComponent<BoxCollider>()->size = {10, 1, 10};
        busy = world.CreateObject("Busy")->AddComponent<Busy>();
        world.Step();
    }
    double Sum() {
        double sum = 0;
        for (int i = 0; i < kFramePhaseCount; ++i) sum += world.profile().share(FramePhase(i));
        return sum;
    }
    World world;
    Busy* busy = nullptr;
};

TEST_F(FrameProfileTest, OffGathersNothing) {
    busy->hookMs = 0.2;
    world.RunFor(0.1f);
    EXPECT_EQ(world.profile().frames(), 0);
    EXPECT_EQ(world.profile().meanFrameSeconds(), 0);
}

TEST_F(FrameProfileTest, ChargesEachPhaseWhatItSpent) {
    struct Case {
        double hookMs;
        double queryMs;
        FramePhase largest;
    };
    for (const Case c : {Case{3, 0, FramePhase::Hooks}, Case{0.5, 2, FramePhase::Queries}}) {
        SCOPED_TRACE(FramePhaseName(c.largest));
        busy->hookMs = c.hookMs;
        busy->queryMs = c.queryMs;
        world.profile().SetEnabled(true);
        for (int i = 0; i < 3; ++i) world.Step();
        const FrameProfile& p = world.profile();
        EXPECT_EQ(p.frames(), 3);
        EXPECT_NEAR(Sum(), 1, 1e-6);
        EXPECT_GE(p.worstFrameSeconds(), p.meanFrameSeconds());
        EXPECT_GE(p.meanFrameSeconds(), (c.hookMs + c.queryMs) * 1e-3);
        // A scope opened inside the hook pauses it: the hook keeps only its own time.
        EXPECT_NEAR(p.share(FramePhase::Hooks), c.hookMs / (c.hookMs + c.queryMs), 0.01);
        EXPECT_GT(p.share(c.largest), 0.5);
    }
}

TEST_F(FrameProfileTest, RayCastsFromAHookAreChargedToQueries) {
    busy->rays = 100;
    world.profile().SetEnabled(true);
    world.Step();
    // Each cast spends only its own clock reads, but they land on queries, not on the hook.
    EXPECT_GT(world.profile().share(FramePhase::Queries), 0);
}

TEST_F(FrameProfileTest, QueriesBetweenFramesAreNotCounted) {
    world.profile().SetEnabled(true);
    for (int i = 0; i < 100; ++i) world.physics().Raycast({0, 5, 0}, {0, -1, 0}, 10.f);
    EXPECT_EQ(world.profile().frames(), 0);
    world.Step();
    EXPECT_EQ(world.profile().frames(), 1);
    EXPECT_LT(world.profile().share(FramePhase::Queries), 0.5);
}

TEST_F(FrameProfileTest, PrintsTheSummaryAndEveryPhase) {
    world.profile().SetEnabled(true);
    world.RunFor(0.1f);
    std::ostringstream out;
    world.profile().Print(out);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("Frame profile: 6 frames, mean ", 0), 0u) << text;
    EXPECT_NE(text.find("worst "), std::string::npos);
    for (int i = 0; i < kFramePhaseCount; ++i)
        EXPECT_NE(text.find(FramePhaseName(FramePhase(i))), std::string::npos) << i;
}

}  // namespace
}  // namespace cb
