#pragma once
// Loads the chapter's extra scene next to the dig scene: scenenames["SelectMode"], additively,
// before the first frame; optionally makes it the active scene.

#include <string>
#include <vector>

#include "platform/core/behaviour.h"

namespace cb {

class AdditiveScene : public GameBehaviour {
    CB_BEHAVIOUR(AdditiveScene)
    CB_OPS(AdditiveScene, UnloadScene)

public:
    static Ref<AdditiveScene> Instance;

    // --- scene content -----------------------------------------------------------------------
    std::vector<std::string> scenenames;  // indexed by chapter
    // --- state -------------------------------------------------------------------------------
    std::string sceneToLoad;  // the chosen name
    // --- tuning ------------------------------------------------------------------------------
    bool setActive = false;  // make the loaded scene the active one

    // --- operations --------------------------------------------------------------------------
    Routine LoadSceneAdditively(std::string sceneName, bool makeActive);
    void UnloadScene();

    void Awake() override;
    void Start() override;
};

}  // namespace cb
