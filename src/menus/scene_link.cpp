/*
 * Loads the scene named in sceneName; an empty name is logged and refused.
 */
#include "menus/scene_link.h"

#include "platform/core/error.h"
#include "platform/core/world.h"

namespace cb {

void SceneLink::Open() {
    CB_FAIL_COND_MSG(sceneName.empty(), log(), "SceneLink: no scene to open");
    world().LoadScene(sceneName);
}

}  // namespace cb
