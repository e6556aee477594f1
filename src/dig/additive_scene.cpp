/*
 * Picks one scene name by the saved chapter number and loads that scene beside the current one.
 * Start checks the number against the list, keeps the name in sceneToLoad and hands it to a
 * routine that waits for the load; UnloadScene later relies on that stored name.
 */
#include "dig/additive_scene.h"

#include "foundation/pref_keys.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"

namespace cb {

Ref<AdditiveScene> AdditiveScene::Instance;

void AdditiveScene::Awake() { Instance = this; }

void AdditiveScene::Start() {
    int chapter = prefs().GetInt(keys::SelectMode, 0);
    CB_FAIL_COND_MSG(chapter < 0 || chapter >= static_cast<int>(scenenames.size()), log(),
                     "AdditiveScene: no chapter scene for chapter ", chapter);
    sceneToLoad = scenenames[chapter];
    StartRoutine(LoadSceneAdditively(sceneToLoad, setActive), "LoadSceneAdditively");
}

// The name is taken by value because the routine goes on after its caller has returned.
Routine AdditiveScene::LoadSceneAdditively(std::string sceneName, bool makeActive) {
    // An unknown name logs its error in the world and gives an operation that is already done.
    AsyncOperation op = world().LoadSceneAsync(sceneName, LoadSceneMode::Additive);
    while (!op.isDone()) co_await NextFrame();
    if (makeActive) {
        if (Scene* scene = world().GetSceneByName(sceneName)) world().SetActiveScene(scene);
    }
}

void AdditiveScene::UnloadScene() {
    // Does nothing when no name was chosen or the scene is not there.
    if (sceneToLoad.empty() || !world().GetSceneByName(sceneToLoad)) return;
    world().UnloadSceneAsync(sceneToLoad);
}

}  // namespace cb
