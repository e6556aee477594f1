#pragma once
// SceneLink: a button's way to another scene by name (the main menu's way into the rewards
// hub, and the hub's way back). An unknown scene name is the engine's to report; it changes
// nothing.

#include <string>

#include "platform/core/behaviour.h"

namespace cb {

class SceneLink : public GameBehaviour {
    CB_BEHAVIOUR(SceneLink)
    CB_OPS(SceneLink, Open)
public:
    std::string sceneName;  // the scene Open loads

    void Open();
};

}  // namespace cb
