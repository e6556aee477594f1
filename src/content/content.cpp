#include "content/content.h"

#include "content/dig_scene.h"
#include "content/horror_scene.h"
#include "content/menu_scene.h"
#include "content/npc_scene.h"
#include "content/rewards_scene.h"
#include "foundation/remote_configuration_setting.h"
#include "platform/core/world.h"
#include "services/firebase_manager.h"
#include "services/solar_engine_mmp.h"

namespace cb {

void RegisterContent(World& world) {
    RemoteConfigurationSetting::ResetStatics();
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
}  // namespace

SceneObject* EnsureServicesObject(World& world) {
    EnsureManager<FirebaseManager>(world, "FirebaseManager");
    EnsureManager<SolarEngineMMP>(world, "SolarEngineMMP");
    if (RemoteConfigurationSetting* holder = RemoteConfigurationSetting::instance.get())
        if (&holder->world() == &world) return holder->object();
    for (SceneObject* root : world.persistentScene()->roots())
        if (root->GetComponent<RemoteConfigurationSetting>()) return root;
    SceneObject* host = world.CreateObject("AdsManager");
    host->AddComponent<RemoteConfigurationSetting>();
    world.DontDestroyOnLoad(host);
    return host;
}

std::string ShippedSettingsPath() { return std::string(CELLBREAK_CONTENT_DIR) + "/settings.json"; }

}  // namespace cb
