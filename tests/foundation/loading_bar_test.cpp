/*
 * Checks the arithmetic of a loading bar and the moment a held-back scene load is let in. GrowBar,
 * PercentText and ReadyToActivate are tried as plain functions over small tables of numbers. The
 * last test runs a real asynchronous load, which must stay held until AllowActivationWhenFull is
 * given a full bar.
 */
#include "foundation/loading_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/scene.h"
#include "platform/core/world.h"

namespace cb {
namespace {

TEST(LoadingBarTest, GrowBarStaysWithinEmptyAndFull) {
    struct Case {
        float bar, step, expected;
    };
    // 0.1 - 0.5 stops at empty. A NaN step fills the bar, so a bad frame time cannot leave it at a
    // value that never compares as full.
    const Case cases[] = {
        {0.f, 0.25f, 0.25f},
        {0.9f, 0.25f, 1.f},  // never past full
        {1.f, 0.1f, 1.f},
        {0.5f, 0.f, 0.5f},  // paused: frame time 0
        {0.1f, -0.5f, 0.f},
        {0.f, std::numeric_limits<float>::infinity(), 1.f},
        {0.3f, std::numeric_limits<float>::quiet_NaN(), 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bar << " + " << c.step);
        EXPECT_FLOAT_EQ(GrowBar(c.bar, c.step), c.expected);
    }
}

TEST(LoadingBarTest, PercentTextRoundsToAWholePercentInItsSizeTag) {
    struct Case {
        float bar;
        int size;
        const char* expected;
    };
    // Halves round up, so 0.005 shows 1%. 0.996 already shows 100% although the bar is not yet
    // full.
    const Case cases[] = {
        {0.f, 40, "<size=40>0%</size>"},       {0.5f, 40, "<size=40>50%</size>"},
        {1.f, 45, "<size=45>100%</size>"},     {0.004f, 40, "<size=40>0%</size>"},
        {0.005f, 40, "<size=40>1%</size>"},    {0.994f, 45, "<size=45>99%</size>"},
        {0.996f, 45, "<size=45>100%</size>"},  {0.333f, 40, "<size=40>33%</size>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(PercentText(c.bar, c.size), c.expected);
    }
}

TEST(LoadingBarTest, ActivationWaitsForTheHeldBackLoadAndAFullBar) {
    struct Case {
        float progress, bar;
        bool ready;
    };
    // Both limits are inclusive and both must be met: 0.9 with a full bar is ready, 0.89 is not.
    const Case cases[] = {
        {0.9f, 1.f, true},    {1.f, 1.f, true},   {0.89f, 1.f, false},
        {0.9f, 0.99f, false}, {0.f, 0.f, false},  {0.f, 1.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.progress << ", " << c.bar);
        EXPECT_EQ(ReadyToActivate(c.progress, c.bar), c.ready);
    }
}

TEST(LoadingBarTest, AllowActivationWhenFullLetsARealLoadIn) {
    World world;
    world.RegisterScene("Target", [](World& w, Scene&) { w.CreateObject("TargetRoot"); }, 0.f);
    AsyncOperation load = world.LoadSceneAsync("Target");
    load.SetAllowSceneActivation(false);
    // The frame limit turns a stuck load into a failed assertion instead of an endless loop.
    for (int i = 0; i < 10 && load.progress() < kActivationProgress; ++i) world.Step();
    ASSERT_GE(load.progress(), kActivationProgress);

    AllowActivationWhenFull(load, 0.5f);
    EXPECT_FALSE(load.allowSceneActivation());
    world.Step();
    EXPECT_FALSE(load.isDone());

    AllowActivationWhenFull(load, 1.f);
    EXPECT_TRUE(load.allowSceneActivation());
    for (int i = 0; i < 10 && !load.isDone(); ++i) world.Step();
    EXPECT_TRUE(load.isDone());
    EXPECT_NE(world.Find("TargetRoot"), nullptr);
}

}  // namespace
}  // namespace cb
