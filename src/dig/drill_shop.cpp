/*
 * Hands the shared shop the preference keys that drills use.
 */
#include "dig/drill_shop.h"

#include "foundation/pref_keys.h"

namespace cb {

DrillShop::DrillShop() : ToolShop({&keys::UnlockedDrill, keys::SelectToolDrill, false}) {}

}  // namespace cb
