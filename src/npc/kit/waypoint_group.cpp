/*
 * Looks up route entries by position or by object, answering null or -1 for bad indices, vanished
 * objects and null arguments.
 */
#include "npc/kit/waypoint_group.h"

namespace cb {

SceneObject* WaypointGroup::At(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return wayPoints[static_cast<size_t>(index)].get();
}

int WaypointGroup::IndexOf(const SceneObject* point) const {
    if (!point) return -1;
    for (int i = 0; i < count(); ++i)
        if (wayPoints[static_cast<size_t>(i)].get() == point) return i;
    return -1;
}

}  // namespace cb
