// The soak player's invariants, each shown breaking on a small fixture; the replay file and its
// errors; and the determinism the replays rest on: every mode's recording plays back to the
// same state hash in a fresh world.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay.h"
#include "app/soak.h"
#include "app/state_hash.h"
#include "content/content.h"
#include "foundation/pref_keys.h"
#include "foundation/wallet.h"
#include "menus/spin_wheel.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/scene_rig.h"

namespace cb {
namespace {

namespace fs = std::filesystem;

// A data folder of the test's own, removed afterwards.
class ScratchDir {
public:
    // The process id keeps test programs running side by side apart, and the counter separates the
    // folders one test makes. EveryModeReplaysToTheRecordedStateHash makes ten: one to soak and
    // one to replay, for five modes. The test's name comes from current_test_info(), which is null
    // outside a running test, so a ScratchDir must be built inside a test or its fixture.
    ScratchDir() {
        path_ = fs::path(::testing::TempDir()) /
                ("cellbreak-soak-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                 std::to_string(count_++));
        // A process id can come round again, so anything an earlier run left under the same name
        // is cleared before the folder is made.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() { fs::remove_all(path_); }
    [[nodiscard]] std::string str() const { return path_.string(); }

private:
    // One counter for the whole process; inline lets it be initialised inside the class.
    static inline int count_ = 0;
    fs::path path_;
};

// The caller keeps the folder alive for as long as the world. A replay needs the seed its
// recording was made with, which is why Replayed passes record.seed here.
std::unique_ptr<World> ContentWorld(const std::string& dir, uint64_t seed = 1) {
    auto world = std::make_unique<World>(WorldOptions{.dataDir = dir, .seed = seed});
    RegisterContent(*world);
    return world;
}

// --- cash ---------------------------------------------------------------------------------------

TEST(SoakChecksTest, CashThatIsNegativeOrNoLongerAnIntBreaksTheCheck) {
    struct Case {
        const char* what;
        std::function<void(PrefStore&)> spoil;
        const char* broken;  // part of the reason; empty: nothing breaks
    };
    // 2147483647 is the largest 32-bit int and still counts as good cash. 3e9 lies above it, so
    // that case writes a float, and what breaks is the type of the stored key rather than its
    // sign.
    const std::vector<Case> cases = {
        {"plenty", [](PrefStore& p) { p.SetInt(keys::GameScore, 2147483647); }, ""},
        {"none at all", [](PrefStore& p) { p.SetInt(keys::GameScore, 0); }, ""},
        {"negative", [](PrefStore& p) { p.SetInt(keys::GameScore, -5); },
         "the cash \"GameScore\" is negative (-5)"},
        {"another purse", [](PrefStore& p) { p.SetInt(keys::TotalCash, -1); },
         "the cash \"TotalCash\" is negative"},
        {"past the int range, kept as a float", [](PrefStore& p) { p.SetFloat(keys::DollCoin, 3e9f); },
         "\"DollCoin\" is no longer stored as an int"},
    };
    for (const Case& c : cases) {
        // A new world for each case, so a key spoiled in one case cannot break the next.
        World world;
        SoakChecks checks(world);
        // The purse is spoiled after the step and before the check, so the check meets exactly the
        // value the case wrote.
        world.Step(kFrame);
        c.spoil(world.prefs());
        const std::string broken = checks.AfterFrame(0);
        // An empty expectation needs its own branch with an exact comparison: find("") succeeds on
        // whatever text it searches, so the substring test would pass even when a check had
        // broken.
        if (*c.broken == 0)
            EXPECT_EQ(broken, "") << c.what;
        else
            EXPECT_NE(broken.find(c.broken), std::string::npos) << c.what << ": " << broken;
    }
}

// --- rewards ------------------------------------------------------------------------------------

class SoakRewardsTest : public ::testing::Test {
protected:
    // The clock is set before the hub loads, so the daily reward is judged from kSoakClockStart
    // and not from the date of the machine running the test. Two frames then pass before a test
    // looks for the hub's buttons.
    void SetUp() override {
        world = ContentWorld(dir.str());
        world->device().SetWallClock(kSoakClockStart);
        checks = std::make_unique<SoakChecks>(*world);
        world->LoadScene("RewardsHub");
        Frame();
        Frame();
    }
    // Steps first and checks after, so a check sees the finished frame. Cash is compared from one
    // call to the next: whatever a test pays or clicks between two calls is judged by the second.
    std::string Frame() {
        world->Step(kFrame);
        return checks->AfterFrame(frame++);
    }
    // Looks the button up again on each call and gives null when the object or its Button is
    // absent, so a test asserts it before clicking.
    Button* Claim() {
        SceneObject* o = world->FindPath("RewardsCanvas/DailyRewardsWindow/ClaimButton");
        return o ? o->GetComponent<Button>() : nullptr;
    }

    // Members are destroyed in reverse order: the checks go before the world they watch, and the
    // world before the folder it keeps its data in. Keep this order.
    ScratchDir dir;
    std::unique_ptr<World> world;
    std::unique_ptr<SoakChecks> checks;
    int64_t frame = 0;
};

// The click pays at once, taking the purse from 0 to 100 before a frame has run. The next check
// matches that rise to the claim and books it as earned. The second 100 takes the purse to 200
// with no claim behind it, and that is the rise reported.
TEST_F(SoakRewardsTest, AClaimPaysOnceAndAnyFurtherRiseIsAGrantTooMany) {
    ASSERT_NE(Claim(), nullptr);
    ASSERT_TRUE(Claim()->Click());
    EXPECT_EQ(world->prefs().GetInt(keys::GameScore), 100);
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(checks->cashEarned(), 100);
    // The same day's reward paid a second time: no claim left to pay it.
    ASSERT_TRUE(GrantCash(world->prefs(), 100));
    const std::string broken = Frame();
    EXPECT_NE(broken.find("the cash rose by 100 in the rewards hub with no claim or spin"),
              std::string::npos)
        << broken;
}

TEST_F(SoakRewardsTest, ASettledSpinPaysItsSlot) {
    SceneObject* open = world->FindPath("RewardsCanvas/MainMenu/SpinwheelButton");
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->GetComponent<Button>()->Click());
    EXPECT_EQ(Frame(), "");
    auto* spin = world->FindObjectOfType<SpinWheelController>();
    ASSERT_NE(spin, nullptr);
    // Starting the wheel directly on index 2 fixes the slot, so the prize to expect is known
    // beforehand.
    spin->StartSpin(2, 10, 0.5f);
    std::string broken;
    // Runs the full 120 frames unless a check breaks, in which case it stops with that first
    // reason still in hand. The spin has to settle and pay within that time.
    for (int i = 0; i < 120 && broken.empty(); ++i) broken = Frame();
    EXPECT_EQ(broken, "");
    // The store began empty in a new folder, so the whole purse is the prize of slot 2.
    EXPECT_EQ(world->prefs().GetInt(keys::GameScore), spin->rewards[2].count);
}

// --- references -----------------------------------------------------------------------------------

TEST(SoakChecksTest, AnObjectLeftInAnUnloadedSceneOrWithATransformOfNaNBreaksTheCheck) {
    World world;
    SoakChecks checks(world);
    world.CreateObject("Fine");
    world.Step(kFrame);
    EXPECT_EQ(checks.AfterFrame(0), "");
    {
        Scene gone("Gone", 99);  // never loaded
        SceneObject stray(world, &gone, "Stray");
        const std::string broken = checks.AfterFrame(1);
        EXPECT_NE(broken.find("\"Stray\" is reachable, but its scene \"Gone\" is not loaded"),
                  std::string::npos)
            << broken;
    }
    EXPECT_EQ(checks.AfterFrame(2), "");
    // A transform that went to NaN (a division by a zero length, say) spreads to everything
    // that follows it.
    world.Find("Fine")->SetLocalPosition({0, std::nanf(""), 0});
    const std::string broken = checks.AfterFrame(3);
    EXPECT_NE(broken.find("\"Fine\" has a position, rotation or scale that is not a finite"),
              std::string::npos)
        << broken;
    // The check's lists of live objects follow objects made after it last looked.
    world.Find("Fine")->SetLocalPosition({});
    EXPECT_EQ(checks.AfterFrame(4), "");
    world.CreateObject("Late")->SetLocalScale({1, std::numeric_limits<float>::infinity(), 1});
    const std::string late = checks.AfterFrame(5);
    EXPECT_NE(late.find("\"Late\" has a position"), std::string::npos) << late;
}

// The lists are made again only when the handle table changes, so an object that is marked
// destroyed but whose handle the end of the frame failed to give back (the table unchanged)
// must still be caught, as must a transform that turns NaN frames after the last change.
TEST(SoakChecksTest, ADestroyedObjectStillHeldOrATransformGoneBadLaterBreaksTheCheck) {
    World world;
    SoakChecks checks(world);
    SceneObject* kept = world.CreateObject("Kept");
    SceneObject* doomed = world.CreateObject("Doomed");
    world.Step(kFrame);
    for (int64_t f = 0; f < 3; ++f) EXPECT_EQ(checks.AfterFrame(f), "");
    kept->SetLocalPosition({1, 2, 3});  // a move alone is fine
    EXPECT_EQ(checks.AfterFrame(3), "");
    kept->SetLocalScale({1, 1, std::nanf("")});
    const std::string bad = checks.AfterFrame(4);
    EXPECT_NE(bad.find("\"Kept\" has a position, rotation or scale"), std::string::npos) << bad;
    kept->SetLocalScale({1, 1, 1});
    EXPECT_EQ(checks.AfterFrame(5), "");
    world.Destroy(doomed);  // marked; its handle is given back only at the end of a frame
    const std::string held = checks.AfterFrame(6);
    EXPECT_NE(held.find("\"Doomed\" is still reachable after the frame that destroyed it"),
              std::string::npos)
        << held;
    world.Step(kFrame);
    EXPECT_EQ(checks.AfterFrame(7), "");
}

// --- the store ------------------------------------------------------------------------------------

TEST(SoakChecksTest, TheStoreMustReadBackFromItsFileAsTheGameHoldsIt) {
    // No frame is stepped here; CheckStore is called on its own. It compares the store in memory
    // with what is in its file.
    ScratchDir dir;
    World world(WorldOptions{.dataDir = dir.str()});
    SoakChecks checks(world);
    world.prefs().SetInt(keys::GameScore, 40);
    world.prefs().SetString(keys::SceneName, "GamePlay_Horror");
    EXPECT_EQ(checks.CheckStore(), "");
    {
        // Another writer behind the game's back: the file no longer holds what the game does.
        PrefStore other(world.prefs().Path(), nullptr);
        // This second store opens the same file, so it starts from the game's two keys and writes
        // back three. The game's own store still holds two in memory.
        other.SetInt("Intruder", 1);
        ASSERT_TRUE(other.Flush());
    }
    const std::string broken = checks.CheckStore();
    EXPECT_NE(broken.find("the store file holds 3 keys, the game 2"), std::string::npos) << broken;
}

// --- replay files ---------------------------------------------------------------------------------

Replay Sample() {
    // The damage cases below search for the exact text these values produce, such as "seed 42" and
    // "99 axis". Changing a value here means changing them too.
    Replay r;
    r.seed = 42;
    r.mode = "dig";
    r.clockUtc = kSoakClockStart;
    r.clockOffset = 3600;
    // The text spans several lines, so the file gives its length in bytes: 2 for the opening line,
    // 9 for the middle one and 2 for the last, which is the "settings 13" the damage cases alter.
    r.settings = "{\n  \"a\": 1\n}\n";
    r.frames = 100;
    r.hash = 0x0123456789abcdefull;
    // Two events may share a frame, as on frame 12, but frames may not go backwards. With 100
    // frames played, numbered from 0, 99 is the last frame an event can have. EventLine puts
    // quotes around the path because it holds a space.
    r.events = {{0, "load GamePlayPrionDig"}, {12, EventLine({"click", "Canvas/Play now", "0"})},
                {12, "press Interact"}, {99, "axis Horizontal -0.5"}};
    return r;
}

TEST(ReplayFileTest, AReplayReadsBackAsItWasWritten) {
    Replay r = Sample();
    // The reason carries quotes and a colon of its own, which have to survive the trip through the
    // file.
    r.broken = "frame 99: the cash \"GameScore\" is negative (-1)";
    Replay back;
    std::string why;
    ASSERT_TRUE(ParseReplay(FormatReplay(r), back, why)) << why;
    EXPECT_EQ(back.seed, 42u);
    EXPECT_EQ(back.mode, "dig");
    EXPECT_EQ(back.clockOffset, 3600);
    EXPECT_EQ(back.settings, r.settings);
    EXPECT_EQ(back.frames, 100);
    EXPECT_EQ(back.hash, r.hash);
    EXPECT_EQ(back.broken, r.broken);
    ASSERT_EQ(back.events.size(), 4u);
    EXPECT_EQ(back.events[1].frame, 12);
    EXPECT_EQ(back.events[1].event, "click \"Canvas/Play now\" 0");
}

// The sample with `n` presses on frame 50.
std::string CrowdedFrame(int n) {
    Replay r = Sample();
    r.events.insert(r.events.begin() + 3, static_cast<size_t>(n), ReplayEvent{50, "press " + std::string(300, 'P')});
    return FormatReplay(r);
}

TEST(ReplayFileTest, ADamagedReplayIsRefusedWithTheLineAndTheReason) {
    const std::string good = FormatReplay(Sample());
    {
        Replay out;
        std::string why;
        EXPECT_TRUE(ParseReplay(CrowdedFrame(static_cast<int>(kMaxReplayEventsPerFrame)), out, why)) << why;
    }
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"empty", "", "not a cellbreak replay"},
        {"another file", "{\"seed\": 1}\n", "not a cellbreak replay"},
        {"a later version", replace("replay 1", "replay 2"), "not a cellbreak replay"},
        {"seed not a number", replace("seed 42", "seed forty"), "line 2: expected seed N"},
        {"settings cut short", good.substr(0, good.find("\"a\"")), "the settings are cut short"},
        {"settings longer than the file", replace("settings 13", "settings 99999"),
         "the settings are cut short"},
        {"settings count absurd", replace("settings 13", "settings 999999999999"),
         "expected settings BYTES"},
        {"hash not hex", replace("0123456789abcdef", "0123456789abcdeg"), "expected hash"},
        {"events missing", good.substr(0, good.find("events")), "expected events N"},
        {"fewer events than said", replace("events 4", "events 9"), "ends after 4 of 9 events"},
        {"events out of order", replace("99 axis", "5 axis"), "out of order"},
        {"an event past the frames played", replace("99 axis", "100 axis"), "past the frames"},
        {"a frame that is no number", replace("99 axis", "x axis"), "expected FRAME EVENT"},
        {"text after the events", good + "more\n", "unexpected text after the last event"},
        // Caps: a header that would play for days, a line no recording writes; a message
        // quotes at most a couple of hundred bytes of the line.
        {"more frames than the longest soak", replace("frames 100", "frames 900000000"),
         "frames 900000000 is more than the longest soak plays (600000000)"},
        {"an event line of 10 MB", replace("99 axis Horizontal -0.5", "99 axis " + std::string(10 << 20, 'x')),
         "the event \"99 axis xxxx"},
        {"a broken line of 1 MB", replace("events 4", "broken " + std::string(1 << 20, 'y') + "\nevents 4"),
         "is longer than 4096 bytes"},
        {"more events on one frame than any soak writes",
         CrowdedFrame(static_cast<int>(kMaxReplayEventsPerFrame) + 1),
         "frame 50 has more than 1000 events (the soak records a few a frame): \"50 press PPP"},
        {"a long frame that is no number",
         replace("99 axis", std::string(5000, '9').substr(0, 4000) + "z axis"),
         "expected FRAME EVENT, not \"9999"},
    };
    for (const Case& c : cases) {
        Replay out;
        std::string why;
        EXPECT_FALSE(ParseReplay(c.text, out, why)) << c.what;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why.substr(0, 500);
        EXPECT_LT(why.size(), 400u) << c.what << ": a message quotes only the start of a line";
    }
}

// A recording goes with bug reports: it keeps the settings the run played with, but none of
// the build's keys and advert identifiers (the shipped settings give those back on replay).
TEST(ReplayFileTest, TheRecordedSettingsKeepNoSecrets) {
    const std::string played = R"({"remote_config_timeout_ms": 900, "solar_engine_app_key": "00aa11bb22cc33dd",
        "ads_identifiers": {"MaxSdkKey": "secret-sdk-key", "ApplovinRewarded": "unit-id-1"},
        "ads_mediation": {"revenue": 0.012}})";
    const std::string kept = SettingsForReplay(played);
    for (const char* secret : {"00aa11bb22cc33dd", "secret-sdk-key", "unit-id-1", "ads_identifiers"})
        EXPECT_EQ(kept.find(secret), std::string::npos) << secret << " in " << kept;
    const auto doc = nlohmann::json::parse(kept);
    EXPECT_EQ(doc["remote_config_timeout_ms"], 900);
    EXPECT_EQ(doc["ads_mediation"]["revenue"], 0.012);
    EXPECT_EQ(SettingsForReplay("not json"), "{}");
    EXPECT_EQ(SettingsForReplay("[1, 2]"), "{}");
}

TEST(ReplayFileTest, AnEventThatCannotBeAppliedSaysWhy) {
    World world;
    world.CreateObject("Panel")->AddComponent<Text>();
    struct Case {
        const char* event;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"click Nowhere 0", "no object at \"Nowhere\" (number 0)"},
        {"click Panel 1", "no object at \"Panel\" (number 1)"},
        {"click Panel 0", "\"Panel\" has no button"},
        {"click Panel -1", "is not an object's rank"},
        {"load Atlantis", "no scene named \"Atlantis\""},
        {"axis Horizontal fast", "not a number: fast"},
        {"axis Horizontal nan", "not a number: nan"},
        {"clock advance soon", "not a whole number: soon"},
        {"slide Panel 0 0.5", "\"Panel\" has no slider"},
        {"slide Panel 0 2", "slide needs a value from 0 to 1"},
        {"online maybe", "\"maybe\" is not true|false"},
        {"wait 2", "is no event"},
        {"jump", "is no event"},
        {"look Panel 0", "no player camera"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(ApplyEvent(world, c.event, why)) << c.event;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.event << ": " << why;
    }
}

// --- determinism ----------------------------------------------------------------------------------

struct Played {
    SoakResult result;
    Replay record;
};

// The folder and the world end with this call. Only the result and the recording come back, so a
// later replay can lean on nothing the first world left behind.
Played Soak(SoakMode mode, uint64_t seed, double seconds) {
    ScratchDir dir;
    auto world = ContentWorld(dir.str(), seed);
    Played p;
    std::ostringstream out;
    p.result = RunSoak(*world, mode, seconds, seed, p.record, out);
    return p;
}

// Plays in an empty folder with the recorded seed. The printed text is handed over only when the
// caller passes a string for it.
SoakResult Replayed(const Replay& record, std::string* printed = nullptr) {
    ScratchDir dir;
    auto world = ContentWorld(dir.str(), record.seed);
    std::ostringstream out;
    SoakResult r = PlayReplay(*world, record, out);
    if (printed) *printed = out.str();
    return r;
}

// Each mode's recording plays back in a fresh world to the very state it recorded.
TEST(SoakDeterminismTest, EveryModeReplaysToTheRecordedStateHash) {
    for (SoakMode mode : {SoakMode::Dig, SoakMode::Menus, SoakMode::Horror, SoakMode::Npc,
                          SoakMode::All}) {
        const Played played = Soak(mode, 5, 60);
        EXPECT_EQ(played.result.exitCode, 0) << SoakModeName(mode) << ": " << played.result.broken;
        // A mode that did next to nothing would match its own hash trivially, so the recording
        // must hold a fair number of events.
        EXPECT_GT(played.record.events.size(), 20u) << SoakModeName(mode);
        std::string printed;
        const SoakResult again = Replayed(played.record, &printed);
        EXPECT_EQ(again.exitCode, 0) << SoakModeName(mode) << ": " << printed;
        // The exit code is the replay's own verdict; comparing the two hashes here checks it
        // independently.
        EXPECT_EQ(again.hash, played.result.hash) << SoakModeName(mode);
    }
}

// The hash sees what the input changes: a replay that lost one of its events ends elsewhere
// and says so.
TEST(SoakDeterminismTest, AReplayThatLostAnEventEndsInAnotherState) {
    Played played = Soak(SoakMode::Dig, 9, 30);
    ASSERT_EQ(played.result.exitCode, 0) << played.result.broken;
    Replay edited = played.record;
    // Drop a walk: the player stands elsewhere at the end. The last one: the first ones may
    // fall while the cell's opening notice still covers the play, where no walk moves him.
    for (size_t i = edited.events.size(); i-- > 0;)
        if (edited.events[i].event.rfind("axis Vertical", 0) == 0 &&
            edited.events[i].event != "axis Vertical 0") {
            edited.events.erase(edited.events.begin() + static_cast<long>(i));
            break;
        }
    ASSERT_LT(edited.events.size(), played.record.events.size());
    std::string printed;
    const SoakResult again = Replayed(edited, &printed);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.hash, played.result.hash);
    EXPECT_NE(printed.find("replay: failed:"), std::string::npos) << printed;
}

// A soak that breaks an invariant stops on that frame, and its recording breaks it again on
// the same frame with the same words. The dig scene here is a stand-in whose purse goes wrong
// after two seconds of play.
class SpoilsCash : public GameBehaviour {
    CB_BEHAVIOUR(SpoilsCash)
public:
    void Update() override {
        // Writes the bad value on each frame once the world's time has passed two seconds, about
        // 120 frames in.
        if (time().time > 2.f) prefs().SetInt(keys::GameScore, -3);
    }
};

// Registers just this one scene, under the name the dig soak loads, and leaves the real content
// out. The seed must equal the 3 given to RunSoak, since the replay runs in a second world built
// here.
std::unique_ptr<World> FaultyWorld(const std::string& dir) {
    auto world = std::make_unique<World>(WorldOptions{.dataDir = dir, .seed = 3});
    world->RegisterScene("GamePlayPrionDig", [](World& w, Scene&) {
        w.CreateObject("Spoiler")->AddComponent<SpoilsCash>();
    });
    return world;
}

TEST(SoakDeterminismTest, ABrokenInvariantIsReproducedFrameForFrame) {
    Replay record;
    SoakResult soaked;
    {
        ScratchDir dir;
        auto world = FaultyWorld(dir.str());
        std::ostringstream out;
        soaked = RunSoak(*world, SoakMode::Dig, 10, 3, record, out);
        EXPECT_NE(out.str().find("soak dig: failed (seed 3) at frame"), std::string::npos) << out.str();
    }
    EXPECT_EQ(soaked.exitCode, 1);
    EXPECT_NE(soaked.broken.find("the cash \"GameScore\" is negative (-3)"), std::string::npos)
        << soaked.broken;
    // Ten seconds at 60 frames a second would be 600 frames; fewer shows that the soak stopped at
    // the failure.
    EXPECT_LT(soaked.frames, 600);
    EXPECT_EQ(record.frames, soaked.frames);
    EXPECT_EQ(record.broken, soaked.broken);

    ScratchDir dir;
    auto world = FaultyWorld(dir.str());
    std::ostringstream out;
    const SoakResult again = PlayReplay(*world, record, out);
    // A failure that is reproduced still exits with 1, so the printed line is what tells it from a
    // replay that went wrong in some other way.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.broken, soaked.broken);
    EXPECT_EQ(again.frames, soaked.frames);
    EXPECT_NE(out.str().find("replay: the recorded failure, reproduced"), std::string::npos) << out.str();
}

// A crash in the middle of a soak leaves the recording up to the frame that crashed, so it can
// be played again (and crashes again there).
class Crashes : public GameBehaviour {
    CB_BEHAVIOUR(Crashes)
public:
    // The scene's builder sets this straight after adding the component, before the two seconds
    // are up.
    int signal = SIGSEGV;
    void Update() override {
        if (time().time > 2.f) std::raise(signal);
    }
};

TEST(SoakCrashTest, ACrashWritesTheReplayUpToTheFrameThatCrashed) {
    // Forked as the test stands, so the child writes where this test reads.
    ::testing::FLAGS_gtest_death_test_style = "fast";
    for (int sig : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(sig);
        ScratchDir dir;
        const std::string path = dir.str() + "/crash.replay";
        // The death test runs this in a forked child, so the recording it fills in memory is lost
        // to the test. The file at path is all that comes back.
        auto soak = [&] {
            World world(WorldOptions{.dataDir = dir.str(), .seed = 8});
            world.RegisterScene("GamePlayPrionDig", [sig](World& w, Scene&) {
                w.CreateObject("Crasher")->AddComponent<Crashes>()->signal = sig;
            });
            Replay record;
            std::ostringstream out;
            (void)RunSoak(world, SoakMode::Dig, 10, 8, record, out, path);
        };
        // The child may die of the signal itself or exit with a nonzero status; both count as a
        // crash. A clean exit with 0 does not.
        EXPECT_EXIT(soak(), [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; },
                    "the soak crashed at frame [0-9]+; its replay is in .*crash.replay");
        Replay crashed;
        std::string why;
        ASSERT_TRUE(ReadReplayFile(path, crashed, why)) << why;
        EXPECT_EQ(crashed.seed, 8u);
        EXPECT_EQ(crashed.mode, "dig");
        // The signal is raised just after two seconds, near frame 120; the bounds leave room on
        // both sides without pinning the exact frame.
        EXPECT_GT(crashed.frames, 100);
        EXPECT_LT(crashed.frames, 200);
        // The count includes the frame that crashed and frames are numbered from 0, so a recording
        // of 121 frames names frame 120.
        EXPECT_NE(crashed.broken.find("frame " + std::to_string(crashed.frames - 1) +
                                      ": the game crashed"),
                  std::string::npos)
            << crashed.broken;
        ASSERT_FALSE(crashed.events.empty());
        EXPECT_EQ(crashed.events[0].event, "load GamePlayPrionDig");
    }
}

}  // namespace
}  // namespace cb
