#pragma once
// SceneLoader: the horror kit's loader in "LoadScene". It loads the scene that the kit's menu or
// level named in "SceneName" (or, in the application's first scene, the main menu) in the
// background and fills `loadingBar` with the load's progress; the scene replaces this one as
// soon as it is loaded.
//
// "LoadScene" also serves the dig mode, whose own loader opens the cell. The kit's request is
// the "SceneName" key: this loader reads it when created and leaves it stored (it goes on
// naming the level, or "MainMenu" after leaving one); the content tells the dig mode's loads
// apart by how they were asked for.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Image;

class SceneLoader : public GameBehaviour {
    CB_BEHAVIOUR(SceneLoader)
public:
    bool isStartScene = false;      // load mainMenuSceneName instead of the request
    std::string sceneName;          // the scene to load; set when created
    std::string mainMenuSceneName;
    Ref<Image> loadingBar;          // fill amount 0..1

    void Awake() override;
    void Start() override;

private:
    Routine SceneLoad();
};

}  // namespace cb
