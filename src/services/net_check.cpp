/*
 * Polls reachability in a routine started by Awake and acts only when the answer differs from
 * isInternetAvailable, so each change calls show or hide once.
 */
#include "services/net_check.h"

#include "platform/core/world.h"
#include "platform/device/device.h"

namespace cb {

void NetCheck::Awake() { StartRoutine(Poll(), "Poll"); }

Routine NetCheck::Poll() {
    while (true) {
        // The wait comes first, so an offline start shows the panel after one interval.
        co_await WaitSeconds(kInterval);
        if (world().device().internetReachable()) {
            if (!isInternetAvailable) {
                HideNoInternetPanel();
                isInternetAvailable = true;
            }
        } else if (isInternetAvailable) {
            ShowNoInternetPanel();
            isInternetAvailable = false;
        }
    }
}

void NetCheck::ShowNoInternetPanel() {
    // A second copy would overwrite currentPanel and leave the first with nothing to remove it.
    if (currentPanel || !noInternetPanelTemplate) return;
    SceneObject* copy = world().Instantiate(noInternetPanelTemplate, {}, Quat::Identity());
    if (!copy) return;  // the engine warned about the template
    currentPanel = copy;
    world().DontDestroyOnLoad(copy);
    log().Info("No Internet - Panel Shown");
}

void NetCheck::HideNoInternetPanel() {
    SceneObject* panel = currentPanel.get();
    if (!panel) return;
    world().Destroy(panel);
    currentPanel = nullptr;
    log().Info("Internet Back - Panel Hidden");
}

}  // namespace cb
