// The rewarded-advert grants as the content wires them, with the real services: the dig
// scene's doubled sale and energy refill, the police timer's reward code, and the horror
// level's key beacon, each played through its button after the advert is watched.
#include <gtest/gtest.h>

#include <string>

#include "content/content.h"
#include "content/dig_scene.h"
#include "content/horror_scene.h"
#include "content/menu_scene.h"
#include "dig/game_manager.h"
#include "dig/police_activation.h"
#include "foundation/pref_keys.h"
#include "horror/horror_game_manager.h"
#include "menus/rewarded_video_adz.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "services/ads_manager.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


class RewardedContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterContent(world);
        AdsManager::ResetStatics();
        // The services come with the menu; then the manager keeps a rewarded advert loaded.
        ASSERT_TRUE(world.LoadSceneNow(kMenuSceneName));
        ASSERT_TRUE(world.RunUntil(
            [] { return AdsManager::instance && AdsManager::instance->IsRewardedAdReady(); }, 20.f));
    }
    void TearDown() override { AdsManager::ResetStatics(); }
    void Open(const char* scene) {
        ASSERT_TRUE(world.LoadSceneNow(scene));
        world.Step(kFrame);
    }
    // Presses a button, showing its panel first when it is hidden (the trigger zones do that).
    void Press(std::string_view path) {
        SceneObject* o = world.FindPath(path);
        ASSERT_NE(o, nullptr) << path;
        for (SceneObject* up = o; up; up = up->parent()) up->SetActive(true);
        ASSERT_TRUE(o->GetComponent<Button>()->Click()) << path;
    }
    void Watch() { world.RunFor(15, kFrame); }
    int Pref(const char* key) { return world.prefs().GetInt(key, 0); }

    World world{WorldOptions{.settingsPath = ShippedSettingsPath()}};
};

TEST_F(RewardedContentTest, TheDoubledSaleButtonTriplesTheCashAfterTheAdvert) {
    Open(kDigSceneName);
    world.prefs().SetInt(keys::GameScore, 300);
    world.prefs().SetInt(keys::SalePropAmount, 450);
    Press("GameCanvas/Salepanel/DoubleSale");
    EXPECT_EQ(Pref(keys::GameScore), 300) << "nothing before the advert is watched";
    Watch();
    EXPECT_EQ(Pref(keys::GameScore), 900) << "the game manager's doubled reward: twice added";
    Watch();
    EXPECT_EQ(Pref(keys::GameScore), 900) << "one advert, one payment";
}

TEST_F(RewardedContentTest, TheEnergyRefillAndThePoliceTimeComeAfterTheirAdverts) {
    Open(kDigSceneName);
    GameManager* gm = GameManager::instance.get();
    ASSERT_NE(gm, nullptr);
    gm->Healthvalue = 0.1f;
    Press("GameCanvas/HealthWarning/Rewarded");
    Watch();
    EXPECT_FLOAT_EQ(gm->Healthvalue, 1.f);

    ASSERT_TRUE(world.RunUntil([] { return AdsManager::instance->IsRewardedAdReady(); }, 20.f));
    PoliceActivation* police = PoliceActivation::instance.get();
    ASSERT_NE(police, nullptr);
    police->SetEnabled(false);  // hold the countdown still to see the grant
    const float before = police->policebacktime;
    Press(world.FindAny("policetimer")->FindChild("AddTime")->Path());
    EXPECT_EQ(Pref(keys::Reward), 3);
    Watch();
    EXPECT_FLOAT_EQ(police->policebacktime, before + PoliceActivation::kAddSeconds);
}

TEST_F(RewardedContentTest, ARewardCodeWorksFromTheStartOfThePlayWhileThePoliceTimerIsHidden) {
    Open(kDigSceneName);
    PoliceActivation* police = PoliceActivation::instance.get();
    ASSERT_NE(police, nullptr);
    police->SetEnabled(false);
    SceneObject* timer = world.FindAny("policetimer");
    ASSERT_NE(timer, nullptr);
    ASSERT_FALSE(timer->activeInHierarchy()) << "no sale yet: the timer is hidden";
    RewardedLoadingAds* codes = world.FindObjectOfType<RewardedLoadingAds>(true);
    ASSERT_NE(codes, nullptr);
    EXPECT_TRUE(codes->object()->activeInHierarchy());
    const float before = police->policebacktime;
    codes->setvalue(3);
    EXPECT_EQ(Pref(keys::Reward), 3);
    EXPECT_TRUE(world.log().Contains("ENTER??3"));
    Watch();
    EXPECT_FLOAT_EQ(police->policebacktime, before + PoliceActivation::kAddSeconds);
}

TEST_F(RewardedContentTest, TheKeyHintRevealsTheLevelsKeyAfterTheAdvert) {
    world.prefs().SetInt(keys::Currentlevel, 4);  // the workshop: its padlock keys
    Open(kHorrorGameSceneName);
    HorrorGameManager* gm = HorrorGameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    SceneObject* beacon = gm->LevelKey.get();
    ASSERT_NE(beacon, nullptr) << "level 4 has a key";
    EXPECT_EQ(beacon->name(), "LevelKey");  // named after the field that holds it
    EXPECT_FALSE(beacon->activeSelf());
    Press("GameCanvas/KeyHint");
    world.RunFor(1, kFrame);
    EXPECT_FALSE(beacon->activeSelf());
    Watch();
    EXPECT_TRUE(beacon->activeSelf());
}

}  // namespace
}  // namespace cb
