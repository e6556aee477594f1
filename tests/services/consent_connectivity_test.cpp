// The consent screen (AdsConsentFirstController) and the connectivity check (NetCheck) on
// small fixtures: a stand-in advertising manager that counts app-open requests, time driven
// by hand.
#include <gtest/gtest.h>

#include <string>

#include "foundation/pref_keys.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"
#include "services/ads_consent_first_controller.h"
#include "services/net_check.h"
#include "support/ads_manager_double.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


using testing_support::AdsManagerDouble;

bool LogHas(World& world, std::string_view line) { return world.log().Contains(line); }

// Counts lines of every level except Info, so errors count as well as warnings. Callers that
// expect a new warning compare the number before and after, which leaves out whatever the setup
// logged.
int Warnings(World& world) {
    int n = 0;
    for (const LogLine& line : world.log().Lines())
        if (line.level != LogLevel::Info) ++n;
    return n;
}

// --- consent ------------------------------------------------------------------------------------

struct ConsentScreen {
    // Builds the screen as the content does: the unticked panel shown, the ticked panel and
    // the splash hidden (`splashShown` puts the splash up too, to see the first run hide it).
    void Build(bool withManager = true, bool splashShown = false) {
        // Without a manager `ads` stays null, and Requests() answers 0 instead of following the
        // null pointer.
        if (withManager) ads = world.CreateObject("AdsManager")->AddComponent<AdsManagerDouble>();
        untick = world.CreateObject("ConsentUntick");
        tick = world.CreateObject("ConsentTick");
        tick->SetActive(false);
        splash = world.CreateObject("UserSplash");
        splash->SetActive(splashShown);
        consent = world.CreateObject("Consent")->AddComponent<AdsConsentFirstController>();
        // The three fields can only be set once the component exists, so they must be filled
        // before the Step below: Start works on them, hiding the splash on a first run and showing
        // it on a later one.
        consent->consentad_untickpanel = untick;
        consent->consenttad_tickpanel = tick;
        consent->UserSplash = splash;
        world.Step(kFrame);  // Start
    }
    void Play(float seconds) { world.RunFor(seconds, kFrame); }
    int Requests() const { return ads ? ads->Count("ShowAppOpen") : 0; }

    World world;
    AdsManagerDouble* ads = nullptr;
    SceneObject* untick = nullptr;
    SceneObject* tick = nullptr;
    SceneObject* splash = nullptr;
    AdsConsentFirstController* consent = nullptr;
};

// Tests with a single scenario use the inherited members directly. Tests that loop over cases make
// a local ConsentScreen for each pass, so that stored consent, time scale and call counts never
// carry over.
class ConsentTest : public ::testing::Test, public ConsentScreen {};

TEST_F(ConsentTest, FirstRunKeepsTheConsentPanelAndAgreeingShowsTheSplashThenAsksOneSecondLater) {
    Build(true, /*splashShown=*/true);
    EXPECT_FALSE(splash->activeSelf());
    EXPECT_TRUE(untick->activeSelf());
    EXPECT_FALSE(tick->activeSelf());
    // Three seconds is well past the one-second wait, so a request started without consent would
    // have arrived by now.
    Play(3);
    EXPECT_EQ(Requests(), 0) << "no request before consent";

    consent->On_tickbutton();
    EXPECT_TRUE(tick->activeSelf());
    EXPECT_FALSE(untick->activeSelf());
    consent->On_Untickbutton();
    EXPECT_FALSE(tick->activeSelf());
    EXPECT_TRUE(untick->activeSelf());
    // Ticking again leaves the ticked panel up, so the checks after Okbutton show that agreeing
    // really hides it.
    consent->On_tickbutton();

    consent->Okbutton();
    EXPECT_EQ(world.prefs().GetInt(keys::ConsentAd, 0), 1);
    EXPECT_TRUE(splash->activeSelf());
    EXPECT_FALSE(untick->activeSelf());
    EXPECT_FALSE(tick->activeSelf());
    // 0.9 s and then 0.2 s more put the two checks at about 0.9 s and 1.1 s, on either side of the
    // one-second wait. The tenth of a second to spare keeps frame rounding from deciding the
    // result.
    Play(0.9f);
    EXPECT_EQ(Requests(), 0);
    Play(0.2f);
    EXPECT_EQ(Requests(), 1);
    // The count must stay at 1: the request is made once and not repeated while the splash
    // remains.
    Play(5);
    EXPECT_EQ(Requests(), 1);
}

// The controller's start sets the time scale back to 1, on a first run and a later one alike
// (a scene left paused would otherwise hold the splash's wait for good).
TEST_F(ConsentTest, StartSetsTheTimeScaleToOne) {
    for (int consent_given : {0, 1}) {
        SCOPED_TRACE(consent_given);
        ConsentScreen screen;
        screen.world.prefs().SetInt(keys::ConsentAd, consent_given);
        // The scale must differ from 1 before Build, or the check after it would pass even if
        // Start left the scale alone.
        screen.world.SetTimeScale(0.25f);
        screen.Build();
        EXPECT_EQ(screen.world.timeScale(), 1.f);
    }
}

TEST_F(ConsentTest, ALaterRunGoesStraightToTheSplashAndTheRequest) {
    // Consent has to be stored before Build, because Build already runs the frame in which Start
    // chooses between the panel and the splash.
    world.prefs().SetInt(keys::ConsentAd, 1);
    Build();
    EXPECT_TRUE(splash->activeSelf());
    EXPECT_FALSE(untick->activeSelf());
    EXPECT_EQ(world.timeScale(), 1.f);
    Play(0.9f);
    EXPECT_EQ(Requests(), 0);
    Play(0.2f);
    EXPECT_EQ(Requests(), 1);
}

TEST_F(ConsentTest, AgreeingTwiceQuicklyAsksOnce) {
    Build();
    consent->Okbutton();
    Play(0.5f);
    // The second press comes halfway through the first wait. By the check, 3.5 s after the first
    // press and 3 s after the second, two separate waits would both have ended and given two
    // requests. The test leaves open whether the second press restarts the wait or is ignored.
    consent->Okbutton();
    Play(3);
    EXPECT_EQ(Requests(), 1);
}

TEST(ConsentWaitTest, NoManagerOrNoInternetEndsTheWaitWithoutARequest) {
    struct Case {
        const char* name;
        bool manager;
        bool online;
    };
    for (const Case c : {Case{"no manager", false, true}, Case{"offline", true, false}}) {
        SCOPED_TRACE(c.name);
        ConsentScreen fixture;
        // Stored consent takes both cases straight to the wait, so the missing manager or
        // connection is what keeps the request from being made. The splash stays up afterwards.
        fixture.world.prefs().SetInt(keys::ConsentAd, 1);
        fixture.world.device().SetInternetReachable(c.online);
        fixture.Build(c.manager);
        fixture.Play(3);
        EXPECT_EQ(fixture.Requests(), 0);
        EXPECT_TRUE(fixture.splash->activeSelf());
    }
}

TEST_F(ConsentTest, ThePauseHoldsTheWait) {
    Build();
    consent->Okbutton();
    // The scale is changed after Build because Start sets it back to 1. The wait counts scaled
    // time: five seconds at scale 0 add nothing to it, and 1.1 s at scale 1 then completes it.
    world.SetTimeScale(0);
    Play(5);
    EXPECT_EQ(Requests(), 0);
    world.SetTimeScale(1);
    Play(1.1f);
    EXPECT_EQ(Requests(), 1);
}

TEST_F(ConsentTest, WithdrawingAndTheMainAgreeWriteTheStoredConsent) {
    Build();
    consent->On_consentokMainbutton();
    EXPECT_EQ(world.prefs().GetInt(keys::ConsentAd, 0), 1);
    EXPECT_FALSE(splash->activeSelf()) << "the main agree only stores";
    consent->On_withdraw();
    // The fallback is 1 here and 0 in the earlier read, each the opposite of the expected value,
    // so a key that was never written would fail both checks.
    EXPECT_EQ(world.prefs().GetInt(keys::ConsentAd, 1), 0);
    Play(3);
    EXPECT_EQ(Requests(), 0);
}

TEST(ConsentPrivacyTest, OpensTheConfiguredAddressAndRefusesWhatIsNoWebAddress) {
    struct Case {
        const char* name;
        const char* settings;
        const char* link;
        const char* opened;  // null: nothing opened, a warning
    };
    const Case cases[] = {
        {"the setting", R"({"privacy_policy_url": "https://example.org/privacy"})", "",
         "https://example.org/privacy"},
        {"the field over the setting", R"({"privacy_policy_url": "https://example.org/a"})",
         "https://example.org/b", "https://example.org/b"},
        {"nothing configured", "{}", "", nullptr},
        {"not a web address", R"({"privacy_policy_url": "file:///etc/passwd"})", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are given when the World is built, so each case needs its own. That also starts
        // the list of opened addresses empty.
        World world(WorldOptions{.settingsJson = c.settings});
        auto* consent = world.CreateObject("Consent")->AddComponent<AdsConsentFirstController>();
        consent->PrivacyLink = c.link;
        // Taken just before the call, so that exactly one more warning is put down to PrivacyOpen.
        const int warnings = Warnings(world);
        consent->PrivacyOpen();
        const auto& opened = world.device().openedURLs();
        if (c.opened) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], c.opened);
            EXPECT_EQ(Warnings(world), warnings);
        } else {
            EXPECT_TRUE(opened.empty());
            EXPECT_EQ(Warnings(world), warnings + 1);
        }
    }
}

// --- connectivity ---------------------------------------------------------------------------------

class NetCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.RegisterScene("Other", [](World& w, Scene&) { w.CreateObject("OtherRoot"); }, 0.f);
    }
    // The host is kept across scene loads because the checks must go on in the next scene and
    // `check` must stay valid. The panel is named "Offline" because Panels() counts by that name.
    void Make(bool withTemplate = true) {
        SceneObject* host = world.CreateObject("NetCheck");
        check = host->AddComponent<NetCheck>();
        if (withTemplate)
            check->noInternetPanelTemplate = {"Offline", [](World& w) { return w.CreateObject("Offline"); }};
        world.DontDestroyOnLoad(host);
    }
    int Panels() const {
        int n = 0;
        // A destroyed object can still be in the list, so it is skipped. Otherwise a panel just
        // removed would count as shown.
        for (SceneObject* o : world.objects())
            if (!o->destroyed() && o->name() == "Offline") ++n;
        return n;
    }
    void Run(float seconds) { world.RunFor(seconds, kFrame); }
    void Offline(bool offline) { world.device().SetInternetReachable(!offline); }

    World world;
    NetCheck* check = nullptr;
};

TEST_F(NetCheckTest, StartingOfflineShowsThePanelAtTheFirstCheckThreeSecondsIn) {
    Offline(true);
    Make();
    // The first check comes at three seconds, so at 2.9 s the flag still has its starting value,
    // true, although the device is already offline.
    Run(2.9f);
    EXPECT_EQ(Panels(), 0);
    EXPECT_TRUE(check->isInternetAvailable);
    Run(0.2f);
    EXPECT_EQ(Panels(), 1);
    EXPECT_FALSE(check->isInternetAvailable);
    EXPECT_TRUE(LogHas(world, "No Internet - Panel Shown"));
}

TEST_F(NetCheckTest, OneCopyHoweverLongOfflineAndItSurvivesSceneLoadsUntilOnline) {
    Make();
    Run(3.1f);
    EXPECT_EQ(Panels(), 0);
    Offline(true);
    // At one check every three seconds, a minute offline covers about twenty checks, and only the
    // first may make a panel.
    Run(60);
    EXPECT_EQ(Panels(), 1);
    ASSERT_TRUE(world.LoadSceneNow("Other"));
    Run(6);
    EXPECT_EQ(Panels(), 1) << "the copy survives the load and is not made again";
    Offline(false);
    // 3.1 s is a little more than the interval, so at least one check falls inside it wherever the
    // previous one fell.
    Run(3.1f);
    EXPECT_EQ(Panels(), 0);
    EXPECT_EQ(check->currentPanel.get(), nullptr);
    EXPECT_TRUE(LogHas(world, "Internet Back - Panel Hidden"));
    Offline(true);
    Run(3.1f);
    EXPECT_EQ(Panels(), 1) << "a new stretch offline shows it again";
}

TEST_F(NetCheckTest, WithoutATemplateTheStateIsTrackedAndNothingShown) {
    Make(/*withTemplate=*/false);
    Offline(true);
    Run(3.1f);
    EXPECT_FALSE(check->isInternetAvailable);
    EXPECT_EQ(Panels(), 0);
    // The log line goes with showing the panel, not with the change of state, so without a
    // template it is absent.
    EXPECT_FALSE(LogHas(world, "No Internet - Panel Shown"));
    Offline(false);
    Run(3.1f);
    EXPECT_TRUE(check->isInternetAvailable);
}

TEST_F(NetCheckTest, ThePauseHoldsTheChecks) {
    Make();
    Offline(true);
    world.SetTimeScale(0);
    // Thirty seconds would hold ten checks at normal speed. At scale 0 none of them comes due,
    // because the interval runs on game time.
    Run(30);
    EXPECT_EQ(Panels(), 0);
    world.SetTimeScale(1);
    Run(3.1f);
    EXPECT_EQ(Panels(), 1);
}

}  // namespace
}  // namespace cb
