// The remote-configuration holder end to end: a world whose settings point at a local
// server, the fetch completing inside a frame, flags, fallbacks and the advertising re-check.
#include "foundation/remote_configuration_setting.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/backends/remote_config_client.h"
#include "platform/backends/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "support/canned_http_server.h"

namespace cb {
namespace {

using testsupport::CannedHttpServer;
using testsupport::Http;
using RCS = RemoteConfigurationSetting;

// Stands in for the advertising manager that shares the holder's object.
class FakeAdsManager : public GameBehaviour {
    CB_BEHAVIOUR(AdsManager)
public:
    FakeAdsManager() {
        RegisterOp("AdsLoadCallReCheck", std::function<void()>([this] { ++rechecks; }));
    }
    // Goes up once per handled response, so it is also the signal RunUntilFetched waits for.
    int rechecks = 0;
};

class RemoteConfigurationSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The flags and the instance are static and outlast any world. They are reset before and
        // after each test so that no test inherits another's flags.
        RCS::ResetStatics();
        // The process id and test name give each test its own folder, so a response cached by one
        // cannot answer the fetch of another.
        dir = std::filesystem::temp_directory_path() /
              ("cb-rcs-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
    }
    void TearDown() override {
        // The world goes first, because it works on the folder removed next.
        world.reset();
        std::filesystem::remove_all(dir);
        RCS::ResetStatics();
    }
    // An empty url means there is no server. Neither the folder nor the statics are touched here,
    // so a test can call this twice to play a second launch over the same cache.
    void MakeWorld(const std::string& url) {
        WorldOptions o;
        o.dataDir = dir.string();
        o.memoryPrefs = true;
        o.settingsJson = R"({"remote_config_url": ")" + url +
                         R"(", "remote_config_timeout_ms": 1000, "remote_config_defaults": {}})";
        world = std::make_unique<World>(o);
        auto* host = world->CreateObject("AdsManager");
        // Added before the holder, which is expected to have its adsManager set as soon as this
        // method returns, before any frame has run.
        ads = host->AddComponent<FakeAdsManager>();
        holder = host->AddComponent<RCS>();
        // Keeps the shared object alive across scene loads; the scene-load test depends on it.
        world->DontDestroyOnLoad(host);
    }
    // Frames until the fetch has been handled (real network I/O on the loopback).
    void RunUntilFetched() {
        // Stops at the first handled response, or after 400 frames so that a lost fetch fails the
        // test instead of hanging it. The short sleep gives the network time between frames.
        for (int i = 0; i < 400 && ads->rechecks == 0; ++i) {
            world->Step();
            if (ads->rechecks == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GT(ads->rechecks, 0) << "no fetch was handled";
    }

    std::filesystem::path dir;
    std::unique_ptr<World> world;
    FakeAdsManager* ads = nullptr;
    RCS* holder = nullptr;
};

TEST_F(RemoteConfigurationSettingTest, BuiltInDefaultsHoldUntilAResponseArrives) {
    // No frame is run in this test, so no response can have replaced the built-in values yet.
    MakeWorld("");
    EXPECT_EQ(RCS::instance.get(), holder);
    EXPECT_TRUE(RCS::IsShowAllAds);
    EXPECT_TRUE(RCS::IsOtherAds);
    EXPECT_FLOAT_EQ(RCS::GamePlayAdTime, 60.f);
    EXPECT_FLOAT_EQ(holder->policemintset, 0.f);
    EXPECT_EQ(holder->adsManager.get(), ads);

    // Each activation hands the pointer back to the player.
    world->device().cursorLock = CursorLockMode::Locked;
    // The pointer is locked and hidden by hand first, so the free and visible state below can only
    // come from switching the object off and on.
    world->device().cursorVisible = false;
    holder->object()->SetActive(false);
    holder->object()->SetActive(true);
    EXPECT_EQ(world->device().cursorLock, CursorLockMode::None);
    EXPECT_TRUE(world->device().cursorVisible);
}

TEST_F(RemoteConfigurationSettingTest, ServerResponseWithOnlyPoliceminSwitchesEveryFlagOff) {
    // The response carries a single key. Keys it lacks read as false or 0 instead of keeping their
    // former value, so GamePlayAdTime falls from 60 to 0.
    CannedHttpServer server(Http(200, R"({"policemin": 90})"));
    MakeWorld(server.Url());
    RunUntilFetched();
    EXPECT_TRUE(world->log().Contains("Using remote configuration values."));
    EXPECT_FLOAT_EQ(holder->policemintset, 90.f);
    EXPECT_FALSE(RCS::IsShowAllAds);
    EXPECT_FALSE(RCS::IsOtherAds);
    EXPECT_FALSE(RCS::IsPauesAds);
    EXPECT_FLOAT_EQ(RCS::GamePlayAdTime, 0.f);
    EXPECT_EQ(ads->rechecks, 1);
}

TEST_F(RemoteConfigurationSettingTest, CachedResponseIsHandledLikeAServerResponse) {
    {
        // This server lives only inside the inner block. By the second launch the cache on disk is
        // the only place where 45 can come from.
        CannedHttpServer good(Http(200, R"({"policemin": 45, "IsOtherAds": true})"));
        MakeWorld(good.Url());
        RunUntilFetched();
    }
    // Ends the first launch but leaves the folder, and with it the cached response. Resetting the
    // statics ensures that the flags checked below were read again.
    world.reset();
    RCS::ResetStatics();
    // The error status makes this fetch fail, which sends the holder to the cache.
    CannedHttpServer broken(Http(500, "oops"));
    MakeWorld(broken.Url());
    RunUntilFetched();
    EXPECT_TRUE(world->log().Contains("Using cached configuration values."));
    EXPECT_FLOAT_EQ(holder->policemintset, 45.f);
    EXPECT_TRUE(RCS::IsOtherAds);
    EXPECT_FALSE(RCS::IsShowAllAds);
}

TEST_F(RemoteConfigurationSettingTest, DefaultValuesWithNoKeysSwitchTheAdvertsOffAndZeroTheCountdown) {
    MakeWorld("");  // no server, no cache, empty bundled defaults
    RunUntilFetched();
    EXPECT_TRUE(world->log().Contains("Using default configuration values."));
    EXPECT_FALSE(RCS::IsShowAllAds);
    EXPECT_FLOAT_EQ(holder->policemintset, 0.f);
}

// Offline with no cache, the game falls back to the defaults bundled in the shipped settings:
// they must play like the built-in values the game starts with, or the first run without a
// network would switch every advert off (a missing key reads false or 0).
TEST_F(RemoteConfigurationSettingTest, TheShippedDefaultsPlayLikeTheBuiltInValues) {
    // Pairs a key as written in the settings with the static flag it must set, so a mismatch is
    // reported under the key's name.
    struct Flag {
        const char* name;
        bool* value;
    };
    const Flag flags[] = {
        {"IsShowAllAds", &RCS::IsShowAllAds},
        {"IsShowOppenAppAds", &RCS::IsShowOppenAppAds},
        {"IsShowBannerAds", &RCS::IsShowBannerAds},
        {"IsShowMediumBannerAds", &RCS::IsShowMediumBannerAds},
        {"IsShowInterstitialAds", &RCS::IsShowInterstitialAds},
        {"MainMenuAds_One", &RCS::MainMenuAds_One},
        {"MainMenuAds_Two", &RCS::MainMenuAds_Two},
        {"IsShowAdMobMenuAds_One", &RCS::IsShowAdMobMenuAds_One},
        {"IsShowAdMobMenuAds_Two", &RCS::IsShowAdMobMenuAds_Two},
        {"IsExitAds", &RCS::IsExitAds},
        {"IsPauesAds", &RCS::IsPauesAds},
        {"IsFailAds", &RCS::IsFailAds},
        {"IsCompleteAds", &RCS::IsCompleteAds},
        {"IsGamePlayAds", &RCS::IsGamePlayAds},
        {"IsOtherAds", &RCS::IsOtherAds},
    };
    // Copied before the handler runs, since it overwrites these same statics.
    std::vector<bool> built_in;
    for (const Flag& f : flags) built_in.push_back(*f.value);
    const float built_in_ad_time = RCS::GamePlayAdTime;

    MakeWorld("");
    // A separate log for reading the shipped settings, so the final check that it is empty
    // concerns that file alone and not the world's messages.
    Log log;
    const Settings shipped =
        Settings::Load(CELLBREAK_SOURCE_DIR "/src/content/settings.json", &log);
    // The defaults go straight to the handler, so neither a fetch nor a frame is needed.
    holder->OnRemoteConfigFetched(RemoteConfigResponse::FromJsonText(
        0, shipped.GetObjectJson("remote_config_defaults", "{}")));
    for (size_t i = 0; i < std::size(flags); ++i)
        EXPECT_EQ(*flags[i].value, built_in[i]) << flags[i].name;
    EXPECT_FLOAT_EQ(RCS::GamePlayAdTime, built_in_ad_time);
    EXPECT_GT(holder->policemintset, 0.f);  // an officer who comes at once is no countdown
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(RemoteConfigurationSettingTest, WrongTypesReadAsTheFallbackAndUnknownOriginsLogNothing) {
    MakeWorld("");
    world->log().Clear();
    // Values are not converted: the text "ninety" reads as 0 and the number 1 as false, while the
    // real true is taken. Origin 7 matches none of the origins that have a log line.
    RemoteConfigResponse r = RemoteConfigResponse::FromJsonText(
        7, R"({"policemin": "ninety", "IsOtherAds": 1, "IsExitAds": true})");
    holder->OnRemoteConfigFetched(r);
    EXPECT_FLOAT_EQ(holder->policemintset, 0.f);
    EXPECT_FALSE(RCS::IsOtherAds);
    EXPECT_TRUE(RCS::IsExitAds);
    for (const auto& l : world->log().Lines())
        EXPECT_EQ(l.text.find("configuration values"), std::string::npos) << l.text;
}

TEST_F(RemoteConfigurationSettingTest, CalledByNameItHandlesTheLastResponseAndFetchesNothing) {
    MakeWorld("");
    // The call reports true because the operation exists, even though there is no response to
    // handle and the flags stay as they were.
    EXPECT_TRUE(holder->CallOp("OnRemoteConfigFetched"));  // before any response: a warning
    EXPECT_TRUE(world->log().Contains(
        LogLevel::Warning,
        "RemoteConfigurationSetting: OnRemoteConfigFetched was called before any response "
        "arrived; nothing to handle."));
    EXPECT_FALSE(world->remoteConfig().Busy());
    EXPECT_TRUE(RCS::IsShowAllAds);

    RunUntilFetched();
    ASSERT_EQ(ads->rechecks, 1);
    // Set back by hand, so its return to false proves that the stored response was handled a
    // second time.
    RCS::IsShowAllAds = true;
    EXPECT_TRUE(holder->CallOp("OnRemoteConfigFetched"));
    EXPECT_FALSE(world->remoteConfig().Busy());  // no second fetch started
    EXPECT_FALSE(RCS::IsShowAllAds);              // the empty defaults handled again
    EXPECT_EQ(ads->rechecks, 2);
    // A fetch started by the named call would have these frames to finish in and raise the count
    // to 3.
    for (int i = 0; i < 5; ++i) world->Step();
    EXPECT_EQ(ads->rechecks, 2);
    // One line from the real fetch and one from the call by name.
    EXPECT_EQ(world->log().Count("Using default configuration values."), 2);
}

TEST_F(RemoteConfigurationSettingTest, TheHolderSurvivesSceneLoads) {
    MakeWorld("");
    world->RegisterScene("Next", [](World& w, Scene&) { w.CreateObject("Thing"); });
    world->LoadScene("Next");
    world->Step();
    EXPECT_EQ(RCS::instance.get(), holder);
    world.reset();
    EXPECT_FALSE(RCS::instance);  // a static that outlives its world reads as absent
}

}  // namespace
}  // namespace cb
