/*
 * Awake settles the scene name, Start refuses an empty one, and the SceneLoad coroutine then polls
 * the background load frame by frame.
 */
#include "horror/scene_loader.h"

#include <algorithm>

#include "foundation/loading_bar.h"
#include "foundation/pref_keys.h"
#include "platform/core/error.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

void SceneLoader::Awake() {
    if (isStartScene) {
        sceneName = mainMenuSceneName;
        return;
    }
    // Read, not taken: the key keeps naming the last scene asked for.
    sceneName = prefs().GetString(keys::SceneName, "");
}

void SceneLoader::Start() {
    CB_FAIL_COND_MSG(sceneName.empty(), log(), "SceneLoader: no scene to load");
    StartRoutine(SceneLoad(), "SceneLoad");
}

Routine SceneLoader::SceneLoad() {
    AsyncOperation load = world().LoadSceneAsync(sceneName);
    while (!load.isDone()) {
        // Progress is measured against kActivationProgress: half of it fills the bar to 0.5, and
        // anything beyond it is capped at 1.
        if (Image* bar = loadingBar.get())
            bar->SetFillAmount(std::min(load.progress() / kActivationProgress, 1.f));
        // Without this yield the loop would never let a frame pass while loading.
        co_await NextFrame();
    }
}

}  // namespace cb
