#pragma once
// WaypointGroup: an ordered patrol route. The NPC walks `wayPoints` from its `firstWaypoint`
// (1-based) back and forth, or once.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class WaypointGroup : public GameBehaviour {
    CB_BEHAVIOUR(WaypointGroup)
public:
    // --- scene references ----------------------------------------------------------------
    std::vector<Ref<SceneObject>> wayPoints;  // in walking order; an entry may be gone

    // The waypoint at 0-based `index`, or null when the index is outside the list or the
    // object is gone.
    [[nodiscard]] SceneObject* At(int index) const;
    // The 0-based index of `point` in the route, or -1.
    [[nodiscard]] int IndexOf(const SceneObject* point) const;
    [[nodiscard]] int count() const { return static_cast<int>(wayPoints.size()); }
};

}  // namespace cb
