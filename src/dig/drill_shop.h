#pragma once
// DrillShop: the drill list of the dig scene's shop panel. Drill n is owned when
// "UnlockedDrill_<n>" is 1; the drill in use is "SelectToolDrill". No drill is free.
// Everything else is the shared ToolShop.

#include "dig/tool_shop.h"

namespace cb {

class DrillShop : public ToolShop {
    CB_BEHAVIOUR(DrillShop)
public:
    DrillShop();
};

}  // namespace cb
