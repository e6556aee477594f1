/*
 * Finds the kit's camera component through the main camera afresh on every call; nothing is cached
 * here.
 */
#include "npc/kit/camera_control.h"

#include "platform/core/world.h"
#include "platform/fx/camera.h"

namespace cb {

CameraControl* CameraControl::OnMainCamera(World& world) {
    Camera* cam = Camera::main(world);
    return cam ? cam->object()->GetComponent<CameraControl>() : nullptr;
}

}  // namespace cb
