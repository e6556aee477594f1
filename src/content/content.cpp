#include "content/content.h"

#include "content/dig_scene.h"
#include "foundation/remote_configuration_setting.h"
#include "platform/core/world.h"

namespace cb {

void RegisterContent(World& world) {
    RemoteConfigurationSetting::ResetStatics();
    RegisterDigScenes(world);
    (void)world;
}

std::string ShippedSettingsPath() { return std::string(CELLBREAK_CONTENT_DIR) + "/settings.json"; }

}  // namespace cb
