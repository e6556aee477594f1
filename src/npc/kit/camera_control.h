#pragma once
// CameraControl: the kit's camera behaviour on the main camera. It tells the NPCs and the
// weapons who the player is (`playerObj`, the player's root with its FPSRigidBodyWalker) and
// where the weapons hang (`weaponObj`, whose children hold PlayerWeapons). The looking itself
// is the engine walker's (platform/fps).

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class World;

class CameraControl : public GameBehaviour {
    CB_BEHAVIOUR(CameraControl)
public:
    // --- scene references ----------------------------------------------------------------
    Ref<SceneObject> playerObj;  // the player's root
    Ref<SceneObject> weaponObj;  // parent of the weapon objects

    // The CameraControl on the world's main camera, or null (no camera, or no kit on it).
    [[nodiscard]] static CameraControl* OnMainCamera(World& world);
};

}  // namespace cb
