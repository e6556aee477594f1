/*
 * Drives audio through a World and reads back what it did: each accepted start, whether by a
 * source's own clip, a one-shot or a clip at a point, adds a record to the AudioSystem's played
 * list. The tests compare those records with the sources' playing state and with the world's log.
 * A source must be enabled and active in the hierarchy to play, and playback runs out as the world
 * is stepped. The fixture's two sources hang from one manager object, so switching that object off
 * silences both.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace cb {
namespace {

using Names = std::vector<std::string>;

class AudioTest : public ::testing::Test {
protected:
    // With playOnAwake off, switching a source on records nothing by itself, so the counts below
    // come only from explicit calls.
    AudioTest() {
        sound->playOnAwake = false;
        music->playOnAwake = false;
    }
    AudioSource* MakeSource(const char* name, SceneObject* parent = nullptr) {
        auto* s = world.CreateObject(name, parent)->AddComponent<AudioSource>();
        s->playOnAwake = false;
        return s;
    }
    // Members are initialised in this order, and the lines below build on the world, so it has to
    // stay first.
    World world;
    AudioSystem& audio = world.audio();
    AudioClip click{"click", 0.2f};
    AudioClip pause{"pause", 0.5f};
    AudioClip theme{"theme", 30.f};
    SceneObject* manager = world.CreateObject("GameManager");
    AudioSource* sound = manager->AddComponent<AudioSource>();
    AudioSource* music = world.CreateObject("Music", manager)->AddComponent<AudioSource>();
};

TEST_F(AudioTest, RecordsWhatPlayedInOrder) {
    music->clip = theme;
    music->loop = true;
    music->Play();
    sound->clip = pause;
    sound->SetVolume(0.5f);
    sound->Play();
    sound->PlayOneShot(click, 0.5f);
    // Moves the clock on before the last sound, so its recorded time is checked against a value
    // other than the start.
    world.Step();
    audio.PlayClipAtPoint(click, {1, 2, 3}, 0.8f);

    EXPECT_EQ(audio.PlayedClipNames(), (Names{"theme", "pause", "click", "click"}));
    EXPECT_EQ(audio.CountPlayed("click"), 2);
    EXPECT_EQ(audio.CountPlayed("none"), 0);
    const auto& p = audio.played();
    EXPECT_EQ(p[0].source, "GameManager/Music");
    EXPECT_TRUE(p[0].loop);
    EXPECT_EQ(p[1].source, "GameManager");
    EXPECT_FLOAT_EQ(p[1].volume, 0.5f);
    EXPECT_TRUE(p[2].oneShot);
    // A one-shot's volume is scaled by its source's: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(p[2].volume, 0.25f);
    // A clip played at a point belongs to no source, so its source path is empty and its 0.8 is
    // not scaled by one.
    EXPECT_EQ(p[3].source, "");
    EXPECT_FLOAT_EQ(p[3].volume, 0.8f);
    EXPECT_EQ(p[3].position, (Vec3{1, 2, 3}));
    EXPECT_DOUBLE_EQ(p[3].time, world.time().time);
    EXPECT_EQ(sound->clip, pause);  // a one-shot leaves the clip alone

    audio.ClearPlayed();
    EXPECT_TRUE(audio.played().empty());
}

struct SilentCase {
    const char* name;
    bool disable_source;
    bool hide_object;
    bool hide_parent;
};

class AudioSilentTest : public AudioTest, public ::testing::WithParamInterface<SilentCase> {};

// Each case breaks one condition for being live. Play and PlayOneShot are both refused, yet the
// Play message must appear once, so the one-shot may not log that same line.
TEST_P(AudioSilentTest, SourceThatIsNotLivePlaysNothing) {
    const SilentCase& c = GetParam();
    music->clip = theme;
    if (c.disable_source) music->SetEnabled(false);
    if (c.hide_object) music->object()->SetActive(false);
    if (c.hide_parent) manager->SetActive(false);
    music->Play();
    music->PlayOneShot(click);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(audio.played().empty());
    EXPECT_EQ(world.log().Count(
                  "AudioSource.Play on 'GameManager/Music': can not play a disabled audio source"),
              1);
}

// The name becomes part of the test's name, so it has to be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(States, AudioSilentTest,
                         ::testing::Values(SilentCase{"source_disabled", true, false, false},
                                           SilentCase{"object_inactive", false, true, false},
                                           SilentCase{"parent_inactive", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioTest, SwitchingTheEffectsSourceOffSilencesOnlyIt) {
    // The menu's "SoundOn": the effects source is disabled, music goes on.
    music->clip = theme;
    music->loop = true;
    music->Play();
    sound->clip = click;
    sound->Play();
    // Disabling ends the click already in progress as well as refusing later ones; the refused
    // Play below leaves no record, so the list still holds one click.
    sound->SetEnabled(false);
    EXPECT_FALSE(sound->isPlaying());
    sound->Play();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(audio.PlayedClipNames(), (Names{"theme", "click"}));
    sound->SetEnabled(true);
    sound->Play();
    EXPECT_EQ(audio.CountPlayed("click"), 2);
}

TEST_F(AudioTest, ListenerVolumeIsClampedAndCarriedByEachRecord) {
    // Pairs of the value set and the value read back; -2 and 7 lie outside 0 to 1 and land on the
    // nearer end.
    const std::pair<float, float> cases[] = {
        {0.f, 0.f}, {0.3f, 0.3f}, {1.f, 1.f}, {-2.f, 0.f}, {7.f, 1.f}};
    for (auto [set, want] : cases) {
        audio.SetListenerVolume(set);
        EXPECT_FLOAT_EQ(audio.listenerVolume(), want) << set;
    }
    audio.SetListenerVolume(0);  // "MusicOn": everything muted, yet sounds still start
    sound->clip = click;
    sound->Play();
    // Muting does not stop a start from being recorded; only audible() tells the two apart.
    ASSERT_EQ(audio.played().size(), 1u);
    EXPECT_FLOAT_EQ(audio.played()[0].listenerVolume, 0.f);
    EXPECT_FALSE(audio.played()[0].audible());
    audio.SetListenerVolume(1);
    sound->Play();
    EXPECT_TRUE(audio.played()[1].audible());
}

TEST_F(AudioTest, PlayingEndsAfterTheClipInRealTimeEvenWhilePaused) {
    sound->clip = pause;    // 0.5 s
    // The scale stays 0 for the whole test, so every clip below must end by real time, not by
    // scaled game time.
    world.SetTimeScale(0);  // the pause click is played as the game stops
    sound->Play();
    world.RunFor(0.45f);
    EXPECT_TRUE(sound->isPlaying());
    // 0.45 + 0.1 = 0.55 s, just past the clip's 0.5 s.
    world.RunFor(0.1f);
    EXPECT_FALSE(sound->isPlaying());

    sound->pitch = 2;  // twice as fast: 0.25 s
    sound->Play();
    world.RunFor(0.3f);
    EXPECT_FALSE(sound->isPlaying());

    sound->pitch = 1;
    sound->loop = true;
    sound->Play();
    world.RunFor(5.1f);
    EXPECT_TRUE(sound->isPlaying());
    // 5.1 s is ten passes of 0.5 s plus 0.1 s; the tolerance leaves room for about one frame.
    EXPECT_NEAR(sound->time(), 0.1f, 0.02f);  // ten whole passes and a bit
    sound->Stop();
    EXPECT_FALSE(sound->isPlaying());
}

TEST_F(AudioTest, AnotherClipEndsThePlaybackAndStopEndsOneShots) {
    sound->clip = pause;
    sound->Play();
    sound->clip = click;
    // isPlayingClip speaks only of the source's own clip, while isPlaying also counts one-shots,
    // as the second half shows.
    EXPECT_FALSE(sound->isPlayingClip());
    EXPECT_FALSE(sound->isPlaying());

    sound->PlayOneShot(theme);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_FALSE(sound->isPlayingClip());
    sound->Stop();
    EXPECT_FALSE(sound->isPlaying());
}

// A source with no clip and an empty one-shot are ignored, while the call at a point also logs a
// warning.
TEST_F(AudioTest, SourceWithoutClipAndEmptyOneShotPlayNothing) {
    sound->Play();
    sound->PlayOneShot(AudioClip{});
    audio.PlayClipAtPoint(AudioClip{}, {});
    EXPECT_TRUE(audio.played().empty());
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_TRUE(
        world.log().Contains(LogLevel::Warning, "AudioSystem.PlayClipAtPoint: no clip given"));
}

TEST_F(AudioTest, PlayOnAwakePlaysEachTimeTheSourceBecomesLive) {
    SceneObject* zone = world.CreateObject("Checkpoint");
    // The object is inactive while the source is added, so the clip is in place before the first
    // activation plays it.
    zone->SetActive(false);
    auto* s = zone->AddComponent<AudioSource>();
    s->clip = click;
    zone->SetActive(true);
    zone->SetActive(false);
    zone->SetActive(true);
    EXPECT_EQ(audio.CountPlayed("click"), 2);

    SceneObject* npc = world.CreateObject("Npc");
    npc->SetActive(false);
    auto* quiet = npc->AddComponent<AudioSource>();
    quiet->clip = click;
    quiet->playOnAwake = false;
    npc->SetActive(true);
    // Still the two plays of the first object: this source has a clip and becomes live, but its
    // flag is off.
    EXPECT_EQ(audio.CountPlayed("click"), 2);
}

TEST_F(AudioTest, SinkAndPlayingQueries) {
    Names heard;
    audio.SetSink([&](const PlayRecord& r) { heard.emplace_back(r.clip); });
    music->clip = theme;
    music->loop = true;
    music->Play();
    sound->clip = click;
    sound->Play();
    audio.PlayClipAtPoint(pause, {});
    EXPECT_EQ(heard, (Names{"theme", "click", "pause"}));

    std::vector<AudioSource*> playing;
    audio.CollectPlaying(playing);
    // Only the two sources are collected; the clip at a point is listed apart, in playingAtPoint.
    EXPECT_EQ(playing.size(), 2u);
    EXPECT_EQ(audio.playingAtPoint().size(), 1u);

    world.RunFor(1.f);
    // The vector still holds two entries from the first call, so CollectPlaying must replace its
    // contents, not append. After 1 s the 0.2 s and 0.5 s clips are over and the looping one
    // remains.
    audio.CollectPlaying(playing);
    EXPECT_EQ(playing, std::vector<AudioSource*>{music});
    EXPECT_TRUE(audio.playingAtPoint().empty());

    world.Destroy(music->object());
    // Destruction waits for the end of a frame, so the source leaves the list only after a step.
    world.Step();
    audio.CollectPlaying(playing);
    EXPECT_TRUE(playing.empty());
}

TEST_F(AudioTest, VolumeIsClamped) {
    const std::pair<float, float> cases[] = {{0.7f, 0.7f}, {-1.f, 0.f}, {3.f, 1.f}};
    for (auto [set, want] : cases) {
        sound->SetVolume(set);
        EXPECT_FLOAT_EQ(sound->volume(), want) << set;
    }
}

}  // namespace
}  // namespace cb
