#pragma once
// ShovelShop: the shovel list of the dig scene's shop panel. Shovel n is owned when
// "Unlockedshovel_<n>" is 1; the shovel in use is "SelectToolShovel". Shovel 0 is free: every
// start marks it owned and writes its key. Everything else is the shared ToolShop.

#include "dig/tool_shop.h"

namespace cb {

class ShovelShop : public ToolShop {
    CB_BEHAVIOUR(ShovelShop)
public:
    ShovelShop();
};

}  // namespace cb
