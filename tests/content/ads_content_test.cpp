// The advertising manager as the content builds it on the long-lived services object: beside
// the remote-configuration holder (which asks it to re-check after a fetch), its loading
// panel hidden and over every screen, and every identifier of the shipped settings of its form.
#include <gtest/gtest.h>

#include <string>

#include "content/content.h"
#include "foundation/remote_configuration_setting.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"
#include "services/ads_manager.h"

namespace cb {
namespace {

TEST(AdsContent, TheManagerSitsOnTheServicesObjectWithItsPanelAndIdentifiers) {
    World world(WorldOptions{.settingsPath = ShippedSettingsPath()});
    RegisterContent(world);
    ASSERT_TRUE(world.LoadSceneNow("MainMenu"));
    SceneObject* host = world.FindAny("AdsManager");
    ASSERT_NE(host, nullptr);
    auto* ads = host->GetComponent<AdsManager>();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(AdsManager::instance.get(), ads);
    auto* holder = host->GetComponent<RemoteConfigurationSetting>();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->adsManager.get(), ads);
    EXPECT_EQ(host->scene(), world.persistentScene());

    SceneObject* panel = ads->AdsLoading.get();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(ads->IsShowLoading);

    // The shipped identifiers are all present and of their form: nothing was warned about.
    for (const LogLine& line : world.log().Lines())
        EXPECT_EQ(line.text.find("advertising identifier"), std::string::npos) << line.text;
    const MaxMediation& max = ads->Maxmediation;
    for (const std::string* id : {&max.MaxSdkKey, &max.ApplovinBannerId_1, &max.ApplovinMRecId,
                                  &max.ApplovinInterstitialId, &max.ApplovinRewardedinterstitialId,
                                  &max.ApplovinRewarded, &max.ApplovinAppOpen})
        EXPECT_FALSE(id->empty());
    const AdMobMediation& d = ads->adMobMediation;
    for (const std::string* id : {&d.AdMobInterstitialId, &d.AdMobInterstitialId_Two,
                                  &d.AdMobRewardedinterstitialId, &d.AdMobRewardedid, &d.AdMobAppOpen,
                                  &d.AdMobMRecId, &d.TestInterstitalID, &d.TestAppOpenID})
        EXPECT_FALSE(id->empty());

    // A later scene keeps the one manager.
    ASSERT_TRUE(world.LoadSceneNow("MainMenu"));
    EXPECT_EQ(AdsManager::instance.get(), ads);
    EXPECT_EQ(world.FindObjectsOfType<AdsManager>(true).size(), 1u);
}

}  // namespace
}  // namespace cb
