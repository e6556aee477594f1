#include "content/content.h"

#include <iterator>

#include "content/dig_scene.h"
#include "content/first_scene.h"
#include "content/horror_scene.h"
#include "content/kit.h"
#include "content/menu_scene.h"
#include "content/npc_scene.h"
#include "content/rewards_scene.h"
#include "foundation/pref_keys.h"
#include "foundation/remote_configuration_setting.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "services/ads_manager.h"
#include "services/firebase_manager.h"
#include "services/net_check.h"
#include "services/solar_engine_mmp.h"

namespace cb {

void RegisterContent(World& world) {
    world.prefs().SetLazyKeys({std::begin(keys::kLazyKeys), std::end(keys::kLazyKeys)});
    RemoteConfigurationSetting::ResetStatics();
    AdsManager::ResetStatics();
    RegisterFirstScene(world);
    RegisterDigScenes(world);
    RegisterMenuScene(world);
    RegisterLoadingScene(world);
    RegisterDigShopContent(world);
    RegisterNpcScene(world);
    RegisterHorrorScenes(world);
    RegisterRewardsScene(world);
}

namespace {
// The reporting managers, each on its own long-lived object; they keep themselves alive.
template <class Manager>
void EnsureManager(World& world, const char* name) {
    if (Manager* live = Manager::instance.get(); live && &live->world() == &world) return;
    world.CreateObject(name)->template AddComponent<Manager>();
}

// The offline notice: a strip along the bottom of every screen that lets presses through, so
// play that needs no connection goes on beneath it.
SceneObject* BuildNoInternetPanel(World& w) {
    using namespace kit::anchors;
    SceneObject* layer = kit::UiLayer(w, "NoInternetCanvas", nullptr, 100);
    // Thin, along the bottom edge: the screens' titles and the cell's mission panel and
    // countdown stay readable (and offline no advert banner takes that place).
    Image* strip = kit::Panel(w, "NoInternetPanel", layer,
                              {.anchor = kBottom,
                               .position = {0, 24},
                               .size = {900, 48},
                               .color = Color{0.55f, 0.12f, 0.10f, 0.95f}});
    strip->raycastTarget = false;
    kit::Label(w, "Text", strip->object(),
               {.text = "No internet connection. Adverts and their rewards need one.",
                .size = {880, 44},
                .fontSize = 24});
    return layer;
}

// The connectivity check, on a long-lived object of its own.
void EnsureNetCheck(World& world) {
    for (NetCheck* check : world.FindObjectsOfType<NetCheck>(true))
        if (check->object()->scene() == world.persistentScene()) return;
    SceneObject* host = world.CreateObject("NetCheck");
    auto* check = host->AddComponent<NetCheck>();
    check->noInternetPanelTemplate = {"NoInternetPanel", BuildNoInternetPanel};
    world.DontDestroyOnLoad(host);
}

// The advertising manager with the game's choice of adverts: one mediation banner at the
// bottom, the MRec, every full-screen kind of both networks and the direct app-open advert.
// The identifiers come from the settings. Its loading panel sits over every screen.
void AddAdsManager(World& world, SceneObject* host) {
    auto* ads = host->AddComponent<AdsManager>();
    MaxMediation& max = ads->Maxmediation;
    max.isShowBanner = true;
    max._BannerPosition = AdViewPosition::BottomCenter;
    max._MRecPosition = AdViewPosition::BottomLeft;
    max.IsRewardVideoShow = true;
    AdMobMediation& direct = ads->adMobMediation;
    direct.isAdMobMRecShowing = true;
    direct.isAdMobInterstitialShowing = true;
    direct.isAdMobInterstitialShowing_Two = true;
    direct.isAdMobRewardedinterstitialShowing = true;
    direct.isAdMobRewardedShowing = true;
    direct.isAdMobAppOpenShowing = true;
    ads->IsShowLoading = true;
    SceneObject* layer = kit::UiLayer(world, "AdsCanvas", host, 50);
    // Nearly opaque: the advert comes next, and the play behind it stands still.
    Image* panel = kit::Panel(world, "AdsLoading", layer,
                              {.size = {kCanvasWidth, kCanvasHeight},
                               .color = Color{0.f, 0.f, 0.f, 0.95f},
                               .shown = false});
    kit::Label(world, "Text", panel->object(), {.text = "Loading Ad...", .size = {800, 120}, .fontSize = 64});
    ads->AdsLoading = panel->object();
}
}  // namespace

SceneObject* EnsureServicesObject(World& world) {
    EnsureManager<FirebaseManager>(world, "FirebaseManager");
    EnsureManager<SolarEngineMMP>(world, "SolarEngineMMP");
    EnsureNetCheck(world);
    if (RemoteConfigurationSetting* holder = RemoteConfigurationSetting::instance.get())
        if (&holder->world() == &world) return holder->object();
    for (SceneObject* root : world.persistentScene()->roots())
        if (root->GetComponent<RemoteConfigurationSetting>()) return root;
    // One batch, so the manager's hooks see the fields set here.
    world.BeginBatch();
    SceneObject* host = world.CreateObject("AdsManager");
    AddAdsManager(world, host);
    host->AddComponent<RemoteConfigurationSetting>();
    world.DontDestroyOnLoad(host);
    world.EndBatch();
    return host;
}

std::string ShippedSettingsPath() { return std::string(CELLBREAK_CONTENT_DIR) + "/settings.json"; }

}  // namespace cb
