#pragma once
// The guidance arrow on the `DirectionArrow` object: draws the walkable path from the arrow
// to `target` with the line renderer on the same object. The game manager shows the object
// and sets `target`; nothing else calls in.

#include "platform/core/behaviour.h"
#include "platform/nav/nav.h"

namespace cb {

class LineRenderer;

class playercontroller : public GameBehaviour {
    CB_BEHAVIOUR(playercontroller)

public:
    playercontroller();

    // --- scene references --------------------------------------------------------------------
    Ref<SceneObject> target;  // where the path leads

    // --- state -------------------------------------------------------------------------------
    Ref<LineRenderer> linerend;  // found on the own object when activated
    NavPath path;                // made fresh when activated

    void OnEnable() override;
    void LateUpdate() override;
};

}  // namespace cb
