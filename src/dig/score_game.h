#pragma once
// ScoreGame: shows the cash ("GameScore") on its own text label, every frame.

#include "platform/core/behaviour.h"

namespace cb {

class ScoreGame : public GameBehaviour {
    CB_BEHAVIOUR(ScoreGame)
public:
    void Update() override;
};

}  // namespace cb
