// The frame profile: off it gathers nothing; on, each frame is counted and its time charged to
// the phase that spent it, a query inside a behaviour's Update to queries, not to the hook.
#include "platform/core/frame_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace cb {
namespace {

void Spin(double ms) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// Spends its time in its own code, then in ray casts.
class Busy : public GameBehaviour {
    CB_BEHAVIOUR(Busy)
public:
    double hookMs = 0;
    int rays = 0;
    void Update() override {
        Spin(hookMs);
        for (int i = 0; i < rays; ++i) world().physics().Raycast({0, 5, 0}, {0, -1, 0}, 10.f);
    }
};

class FrameProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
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
        int rays;
        FramePhase largest;
    };
    for (const Case c : {Case{3, 0, FramePhase::Hooks}, Case{0, 30000, FramePhase::Queries}}) {
        SCOPED_TRACE(FramePhaseName(c.largest));
        busy->hookMs = c.hookMs;
        busy->rays = c.rays;
        // Real time on a shared machine: a try the scheduler interrupts may go to another
        // phase, so the attribution has to hold in one of three.
        double best = 0;
        for (int attempt = 0; attempt < 3 && best <= 0.5; ++attempt) {
            world.profile().SetEnabled(true);
            for (int i = 0; i < 3; ++i) world.Step();
            const FrameProfile& p = world.profile();
            EXPECT_EQ(p.frames(), 3);
            EXPECT_NEAR(Sum(), 1, 1e-6);
            EXPECT_GE(p.worstFrameSeconds(), p.meanFrameSeconds());
            if (c.hookMs > 0) {
                EXPECT_GE(p.meanFrameSeconds(), c.hookMs * 1e-3);
            }
            // The clock reads around each query are charged to the hook that asks.
            best = std::max(best, p.share(c.largest));
        }
        EXPECT_GT(best, 0.5);
    }
}

TEST_F(FrameProfileTest, QueriesBetweenFramesAreNotCounted) {
    world.profile().SetEnabled(true);
    for (int i = 0; i < 20000; ++i) world.physics().Raycast({0, 5, 0}, {0, -1, 0}, 10.f);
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
