#pragma once
// NavTest: each time it is activated, sends the navigation agent on its own object to
// `destination`.

#include "platform/core/behaviour.h"

namespace cb {

class NavTest : public GameBehaviour {
    CB_BEHAVIOUR(NavTest)

public:
    // --- scene references --------------------------------------------------------------------
    Ref<SceneObject> destination;  // where the agent walks

    void OnEnable() override;
};

}  // namespace cb
