#pragma once
// Hides its object `time` seconds (scaled) after each activation.

#include "platform/core/behaviour.h"

namespace cb {

class AutoOff : public GameBehaviour {
    CB_BEHAVIOUR(AutoOff)
    CB_OPS(AutoOff, OffMe)

public:
    // --- tuning ------------------------------------------------------------------------------
    float time = 0;  // seconds until the object hides itself [Limit: >= 0]

    // --- operations (delayed-call target) ------------------------------------------------------
    void OffMe();

    void OnEnable() override;
};

}  // namespace cb
