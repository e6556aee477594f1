/*
 * Plays named clips on an Animation component and checks when they stop, what restarts them and
 * which events they fire. A fixture puts one component with three clips on an object, and each
 * test starts a clip, moves the world's clock and then asks the component for its state. Clip time
 * passes only when the world runs, so each wait is chosen to fall just before or just after a
 * clip's end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/anim/animation.h"
#include "platform/core/behaviour.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


// Registers one operation under the name it is given and counts the calls, which makes a clip
// event visible to a test.
class Counter : public GameBehaviour {
    CB_BEHAVIOUR(Counter)
public:
    explicit Counter(std::string op) {
        RegisterOp(std::move(op), std::function<void()>([this] { ++hits; }));
    }
    int hits = 0;
};

class LegacyAnimationTest : public ::testing::Test {
protected:
    // The member initialisers run before this body, so the component exists by the time the clips
    // are added.
    LegacyAnimationTest() {
        anim->AddClip("FadeIn", 1.5f);
        anim->AddClip("Bob", 0.4f, WrapMode::Loop);
        anim->AddClip("Open", 1.f, WrapMode::ClampForever);
    }
    World world;
    SceneObject* screen = world.CreateObject("fadeScreen");
    // Uses screen, so it must stay declared after it. Automatic play is switched off before any
    // clip is added, which lets each test begin with nothing playing.
    Animation* anim = [this] {
        auto* a = screen->AddComponent<Animation>();
        a->playAutomatically = false;
        return a;
    }();
};

struct ClipCase {
    const char* name;
    const char* clip;
    float speed;
    float still_playing_at;  // seconds
    // Counted from the start of play, like the field above, so the test runs only the difference
    // between the two.
    float stopped_at;        // seconds; < 0: never stops
};

class LegacyClipLengthTest : public LegacyAnimationTest,
                             public ::testing::WithParamInterface<ClipCase> {};

TEST_P(LegacyClipLengthTest, ClipPlaysForItsLengthInScaledTime) {
    const ClipCase& c = GetParam();
    // Speed divides the playing time: at speed 2 the 1.5 s clip ends after 0.75 s, hence the
    // checks at 0.7 and 0.8 s.
    anim->SetSpeed(c.clip, c.speed);
    ASSERT_TRUE(anim->Play(c.clip));
    world.RunFor(c.still_playing_at);
    EXPECT_TRUE(anim->IsPlaying(c.clip));
    EXPECT_TRUE(anim->isPlaying());
    if (c.stopped_at >= 0) {
        world.RunFor(c.stopped_at - c.still_playing_at);
        EXPECT_FALSE(anim->IsPlaying(c.clip));
        EXPECT_FALSE(anim->isPlaying());
        EXPECT_FLOAT_EQ(anim->Time(c.clip), 0.f);  // a finished Once clip rewinds
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, LegacyClipLengthTest,
                         ::testing::Values(ClipCase{"once", "FadeIn", 1, 1.45f, 1.55f},
                                           ClipCase{"once_double_speed", "FadeIn", 2, 0.7f, 0.8f},
                                           ClipCase{"loop", "Bob", 1, 10.f, -1},
                                           ClipCase{"clamp_forever", "Open", 1, 10.f, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LegacyAnimationTest, PauseHoldsTheClip) {
    anim->Play("FadeIn");
    world.SetTimeScale(0);
    // At time scale 0 these 5 s add nothing to the clip, which then still needs its full 1.5 s;
    // 1.6 s finishes it.
    world.RunFor(5.f);
    EXPECT_TRUE(anim->IsPlaying("FadeIn"));
    world.SetTimeScale(1);
    world.RunFor(1.6f);
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(LegacyAnimationTest, UnknownClipIsRefusedWithAWarning) {
    anim->Play("FadeIn");
    // A refused Play returns false and leaves the running clip alone.
    EXPECT_FALSE(anim->Play("FadeOut"));
    EXPECT_TRUE(anim->IsPlaying("FadeIn"));
    EXPECT_FLOAT_EQ(anim->ClipLength("FadeOut"), 0.f);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning,
                                     "Animation 'fadeScreen': clip \"FadeOut\" not found"));
    EXPECT_FLOAT_EQ(anim->ClipLength("FadeIn"), 1.5f);
}

TEST_F(LegacyAnimationTest, OneClipAtATimeAndReplayKeepsItsPlace) {
    anim->Play("Bob");
    world.RunFor(0.2f);
    anim->Play("Bob");  // played every frame by a walking camera: no restart
    EXPECT_NEAR(anim->Time("Bob"), 0.2f, 0.02f);

    anim->Play("FadeIn");
    EXPECT_FALSE(anim->IsPlaying("Bob"));
    EXPECT_EQ(anim->playingClip(), "FadeIn");
    // Rewinding the playing clip does not stop it.
    anim->Rewind("FadeIn");
    anim->Stop("Bob");  // not the playing one: nothing
    EXPECT_TRUE(anim->IsPlaying("FadeIn"));
    anim->Stop();
    EXPECT_FALSE(anim->isPlaying());
    // The second Play of "Bob" changed nothing and so left no entry.
    EXPECT_EQ(anim->playHistory(), (std::vector<std::string>{"Bob", "FadeIn"}));
}

TEST_F(LegacyAnimationTest, PlayAutomaticallyStartsTheDefaultClipWhenLive) {
    SceneObject* door = world.CreateObject("Door");
    // Inactive before the component is added, so automatic play has to wait for activation. The
    // first clip added becomes the default one, which Play without a name also uses.
    door->SetActive(false);
    auto* a = door->AddComponent<Animation>();
    a->AddClip("Idle", 1, WrapMode::Loop);
    EXPECT_EQ(a->clip, "Idle");
    EXPECT_FALSE(a->isPlaying());
    door->SetActive(true);
    EXPECT_TRUE(a->IsPlaying("Idle"));
    EXPECT_TRUE(a->Play());
}

TEST_F(LegacyAnimationTest, ClipEventsFireOnce) {
    auto* rx = screen->AddComponent<Counter>("Drop");
    anim->AddClip("Punish", 1, WrapMode::Once, {{0.5f, "Drop"}});
    anim->Play("Punish");
    // Three times the clip's length: a Once clip passes its event at 0.5 s a single time and then
    // stops.
    world.RunFor(3.f);
    EXPECT_EQ(rx->hits, 1);
}

}  // namespace
}  // namespace cb
