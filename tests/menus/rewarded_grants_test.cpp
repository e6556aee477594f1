// The rewarded-advert grants against the real advertising manager and the simulated networks:
// each start and its reward, the internet rule, an advert closed early or never loaded, one
// reward per watched advert (also across a pause and a scene change), the cash limits, and
// the reward codes of RewardedLoadingAds.
#include "menus/rewarded_video_adz.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "dig/game_manager.h"
#include "dig/police_activation.h"
#include "foundation/pref_keys.h"
#include "foundation/remote_configuration_setting.h"
#include "platform/backends/ad_network.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"
#include "services/ads_manager.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


// Each test gets its own world with a real AdsManager and a cell holding the managers that the
// grants act on. A test starts an advert through a grant, runs the clock past its end and reads
// the outcome from the prefs or the managers.
class RewardedGrantsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These statics outlive a World, so they are cleared before it is built and again after it
        // is gone. Otherwise a test could start from what the previous one left.
        AdsManager::ResetStatics();
        RemoteConfigurationSetting::ResetStatics();
        world = std::make_unique<World>(
            WorldOptions{.settingsPath = CELLBREAK_SOURCE_DIR "/src/content/settings.json"});
        world->RegisterScene("Cell", [](World& w, Scene&) { w.CreateObject("CellRoot"); }, 0.f);
        world->BeginBatch();
        SceneObject* host = world->CreateObject("AdsManager");
        ads = host->AddComponent<AdsManager>();
        ads->Maxmediation.IsRewardVideoShow = true;
        // The manager has to survive the load of Cell just below and the reload in the
        // scene-change test. The cell's objects are made after the load, so they belong to Cell
        // and go with it.
        world->DontDestroyOnLoad(host);
        world->EndBatch();
        ASSERT_TRUE(world->LoadSceneNow("Cell"));
        MakeCell();
    }
    void TearDown() override {
        // The world goes first, so no component is alive when the statics are cleared.
        world.reset();
        AdsManager::ResetStatics();
        RemoteConfigurationSetting::ResetStatics();
    }
    // The cell's managers and the grants, in the loaded scene.
    void MakeCell() {
        // Both managers sit on one object, so destroying it takes the two away together; the test
        // of grants without a manager relies on this.
        SceneObject* cell = world->CreateObject("GameManager");
        gm = cell->AddComponent<GameManager>();
        police = cell->AddComponent<PoliceActivation>();
        police->SetEnabled(false);  // the countdown stands still: only grants change it
        grants = world->CreateObject("RewardedVideoAdz")->AddComponent<RewardedVideoAdz>();
        codes = world->CreateObject("RewardedLoadingAds")->AddComponent<RewardedLoadingAds>();
    }
    void Run(float seconds) { world->RunFor(seconds, kFrame); }
    // Until the mediation network holds a rewarded advert (the manager keeps one loaded).
    void WaitForRewarded() {
        // A time-out ends only this helper, since an ASSERT returns from the function it stands
        // in; the failure is recorded and the test body goes on.
        ASSERT_TRUE(world->RunUntil([this] { return ads->IsRewardedAdReady(); }, 20.f));
    }
    int Cash() { return world->prefs().GetInt(keys::GameScore, 0); }
    void Viewer(AdViewer v) { world->ads().ForEach([v](SimulatedAdNetwork& n) { n.SetViewer(v); }); }

    std::unique_ptr<World> world;
    AdsManager* ads = nullptr;
    GameManager* gm = nullptr;
    PoliceActivation* police = nullptr;
    RewardedVideoAdz* grants = nullptr;
    RewardedLoadingAds* codes = nullptr;
};

TEST_F(RewardedGrantsTest, EachCoinGrantPaysItsAmountOncePerWatchedAdvert) {
    struct Case {
        const char* start;
        int paid;
    };
    // The amounts are what is paid, not what the names say: CoinReward_1000 pays 500 and
    // CoinReward_2000 pays 1000. The stored cash therefore runs 1000, 1500, 2500.
    int expected = 0;
    for (const Case c : {Case{"GameplayCoinReward", 1000}, Case{"CoinReward_1000", 500},
                         Case{"CoinReward_2000", 1000}}) {
        SCOPED_TRACE(c.start);
        WaitForRewarded();
        ASSERT_TRUE(grants->CallOp(c.start));
        // 12 s cover the advert and its reward; the 10 s after the check would bring out a second
        // payment.
        Run(12);
        expected += c.paid;
        EXPECT_EQ(Cash(), expected);
        Run(10);
        EXPECT_EQ(Cash(), expected) << "one advert, one payment";
    }
}

TEST_F(RewardedGrantsTest, OfflineOnlyTheGameplayCoinRewardAsks) {
    WaitForRewarded();
    // The connection is cut after an advert has loaded, so an empty screen below comes from the
    // internet rule and not from a lack of adverts.
    world->device().SetInternetReachable(false);
    for (const char* start : {"GameplayHealth", "GameplayPoliceTime", "GameplayToolUnlock",
                              "DoubleSaleReward", "CoinReward_1000", "CoinReward_2000",
                              "RewardModess", "RewardShovels", "RewardDrills"}) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(grants->CallOp(start));
        EXPECT_EQ(world->ads().mediation().onScreen(), 0);
        Run(3);
        EXPECT_EQ(world->ads().mediation().onScreen(), 0) << "no advert offline";
    }
    // The police time changes offline although no advert was shown: it is set to a fixed value.
    // Exact equality holds after all those seconds because the countdown is disabled.
    EXPECT_EQ(police->policebacktime, PoliceActivation::kOfflineSeconds);
    grants->GameplayCoinReward();
    Run(12);
    EXPECT_EQ(Cash(), 1000);
}

TEST_F(RewardedGrantsTest, AnAdvertClosedEarlyPaysNothingThenOrLater) {
    WaitForRewarded();
    Viewer(AdViewer::Close);
    grants->GameplayCoinReward();
    Run(15);
    EXPECT_EQ(Cash(), 0);
    // Switching the viewer back shows that the refused reward was dropped, not held until someone
    // watches.
    Viewer(AdViewer::Watch);
    Run(15);
    EXPECT_EQ(Cash(), 0) << "the closed advert's reward never comes later";
}

TEST_F(RewardedGrantsTest, NothingLoadedShowsNothingAndPaysNothing) {
    // Set before any wait for an advert, so the networks have nothing to offer when the grant
    // asks.
    world->ads().ForEach([](SimulatedAdNetwork& n) { n.SetFillRate(0); });
    Run(5);
    grants->CoinReward_2000();
    Run(15);
    EXPECT_EQ(world->ads().mediation().onScreen(), 0);
    EXPECT_EQ(Cash(), 0);
}

TEST_F(RewardedGrantsTest, APauseUnderTheAdvertPaysOnceAndStaysPaused) {
    WaitForRewarded();
    grants->CoinReward_1000();
    world->SetTimeScale(0);  // the pause panel opened under the advert
    Run(12);
    EXPECT_EQ(Cash(), 500);
    EXPECT_EQ(world->timeScale(), 0.f) << "the advert gives back the scale it found";
    world->SetTimeScale(0);
    Run(5);
    // Running on at scale 1 would bring out a second payment that had been waiting on scaled time.
    world->SetTimeScale(1);
    Run(5);
    EXPECT_EQ(Cash(), 500);
}

TEST_F(RewardedGrantsTest, ASceneLeftMidAdvertPaysNothingThereOrLater) {
    WaitForRewarded();
    grants->GameplayCoinReward();
    Run(1.5f);  // the advert is on screen
    // The reload destroys the grants while the advert is still up, and MakeCell is not called
    // again, so grants, gm, police and codes must not be used from here on.
    ASSERT_TRUE(world->LoadSceneNow("Cell"));
    EXPECT_EQ(RewardedVideoAdz::ins.get(), nullptr);
    Run(15);
    EXPECT_EQ(Cash(), 0);
}

TEST_F(RewardedGrantsTest, CashStopsAtTheIntRange) {
    // The reward methods are called directly here, so no advert is needed. The first sum would
    // pass INT_MAX and stops there; the second is -50 + 500 = 450.
    world->prefs().SetInt(keys::GameScore, INT_MAX - 200);
    grants->GamePlayCoins();
    EXPECT_EQ(Cash(), INT_MAX);
    world->prefs().SetInt(keys::GameScore, -50);  // a damaged store: the grant still adds
    grants->Coins1000();
    EXPECT_EQ(Cash(), 450);
}

TEST_F(RewardedGrantsTest, TheCellGrantsReachTheirManagers) {
    // Health is set to full, not raised by a step, while the police time below is added to what is
    // left.
    gm->Healthvalue = 0.2f;
    grants->PlayerHealth();
    EXPECT_FLOAT_EQ(gm->Healthvalue, 1.f);

    const float before = police->policebacktime;
    grants->PoliceBackTime();
    EXPECT_FLOAT_EQ(police->policebacktime, before + PoliceActivation::kAddSeconds);

    // The tool unlocked is the one whose number is stored under tools, and it becomes the selected
    // tool.
    world->prefs().SetInt(keys::tools, 2);
    grants->ToolUnlockGP();
    EXPECT_EQ(world->prefs().GetInt(keys::SelectedTool, 0), 2);
}

// The grant is the game manager's DoubleReward: twice the cash added (three times in all),
// whatever the loot on hand is worth.
TEST_F(RewardedGrantsTest, TheDoubledSaleTriplesTheCashAndShowsTheSaleEffects) {
    SceneObject* sparkle = world->CreateObject("salepartic");
    SceneObject* coins = world->CreateObject("salecoins");
    // Both effects start hidden, so finding them active later shows that the grant switched them
    // on.
    sparkle->SetActive(false);
    coins->SetActive(false);
    gm->salepartic = sparkle;
    gm->salecoins = coins;
    world->prefs().SetInt(keys::GameScore, 700);
    world->prefs().SetInt(keys::SalePropAmount, 350);
    grants->DoubleReward();
    EXPECT_EQ(Cash(), 2100);
    // newdoublw holds only the part added, 2 * 700, and not the new total of 2100.
    EXPECT_EQ(gm->newdoublw, 1400);
    EXPECT_TRUE(sparkle->activeSelf());
    EXPECT_TRUE(coins->activeSelf());
    EXPECT_EQ(world->prefs().GetInt(keys::SalePropAmount, 0), 350) << "the loot is still to sell";

    // No cash yet: nothing to triple, however much loot is carried.
    world->prefs().SetInt(keys::GameScore, 0);
    grants->DoubleReward();
    EXPECT_EQ(Cash(), 0);

    // Three times this is beyond an int, so the total stops at INT_MAX.
    world->prefs().SetInt(keys::GameScore, INT_MAX / 2);
    grants->DoubleReward();
    EXPECT_EQ(Cash(), INT_MAX);
}

TEST_F(RewardedGrantsTest, GrantsWithoutTheirManagerWarnAndChangeNothing) {
    world->Destroy(gm->object());
    Run(kFrame);
    // Counted after the frame that follows the destruction, so only the grants' own lines are
    // measured: one for each of the seven rewards.
    const int lines = static_cast<int>(world->log().Lines().size());
    for (const char* reward : {"PlayerHealth", "PoliceBackTime", "ToolUnlockGP", "DoubleReward",
                               "GiveMode", "GiveShovel", "GiveDrills"}) {
        SCOPED_TRACE(reward);
        ASSERT_TRUE(grants->CallOp(reward));
    }
    EXPECT_EQ(static_cast<int>(world->log().Lines().size()), lines + 7);
    EXPECT_EQ(Cash(), 0);
}

TEST_F(RewardedGrantsTest, RewardCodeThreeStoresItAndStartsThePoliceTime) {
    WaitForRewarded();
    const float before = police->policebacktime;
    // The code is stored and logged at once, before the advert has run; the police time is added
    // only after it has been watched.
    codes->setvalue(3);
    EXPECT_EQ(world->prefs().GetInt(keys::Reward, 0), 3);
    EXPECT_EQ(codes->chkreward, 3);
    EXPECT_TRUE(world->log().Contains("ENTER??3"));
    Run(12);
    EXPECT_FLOAT_EQ(police->policebacktime, before + PoliceActivation::kAddSeconds);
}

TEST_F(RewardedGrantsTest, RewardCodesOutsideOneToFiveDoNothing) {
    WaitForRewarded();
    for (int code : {0, 6, -1}) {
        SCOPED_TRACE(code);
        codes->setvalue(code);
        Run(3);
        EXPECT_EQ(world->ads().mediation().onScreen(), 0);
    }
    // The advert loaded at the start is still there, as the refused codes used none, so a valid
    // code pays straight away.
    codes->setvalue(1);
    Run(12);
    EXPECT_EQ(Cash(), 1000);
}

TEST(RewardedGrantsWithoutManagerTest, StartsDoNothingAndSayNothing) {
    World world;
    auto* grants = world.CreateObject("RewardedVideoAdz")->AddComponent<RewardedVideoAdz>();
    auto* codes = world.CreateObject("RewardedLoadingAds")->AddComponent<RewardedLoadingAds>();
    // This test has no fixture and its world has no AdsManager, so the grants find no mediation. A
    // start must then return quietly, and setvalue must do so before it writes its log line.
    EXPECT_EQ(grants->mediation.get(), nullptr);
    grants->GameplayCoinReward();
    codes->setvalue(1);
    world.RunFor(5);
    EXPECT_EQ(world.prefs().GetInt(keys::GameScore, 0), 0);
    EXPECT_FALSE(world.log().Contains("ENTER??1"));
}

}  // namespace
}  // namespace cb
