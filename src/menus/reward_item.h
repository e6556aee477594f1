#pragma once
// The reward record the quests and the spin wheel share: what a row or a wheel slot shows
// (an icon and a count) and, for quests, its kind.

#include "platform/ui/widgets.h"

namespace cb {

struct RewardItem {
    // The kind of a quest's reward; carried in the data, read by no behaviour.
    enum class Type { COIN = 0, GEM = 1, BLUE_STONE = 2, KEY = 3 };

    Type type = Type::COIN;
    Sprite icon;
    int count = 0;  // the spin wheel grants it as cash [Limit: >= 0]
};

}  // namespace cb
