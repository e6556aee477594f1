/*
 * Sets up the shared shop with the shovel keys and a free first item.
 */
#include "dig/shovel_shop.h"

#include "foundation/pref_keys.h"

namespace cb {

ShovelShop::ShovelShop() : ToolShop({&keys::UnlockedShovel, keys::SelectToolShovel, true}) {}

}  // namespace cb
