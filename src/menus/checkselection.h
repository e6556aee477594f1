#pragma once
// checkselection: hides its own menu object each time it is activated while
// "GamePlaySelection" is 1, i.e. after the player left the dig game through the command that
// returns to the selection screen. The flag stays until the dig game writes it again.

#include "platform/core/behaviour.h"

namespace cb {

class checkselection : public GameBehaviour {
    CB_BEHAVIOUR(checkselection)
public:
    void OnEnable() override;
};

}  // namespace cb
