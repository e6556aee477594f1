#pragma once
// Destroys its own object `destroyDelay` seconds (scaled) after its first frame begins.

#include "platform/core/behaviour.h"

namespace cb {

class DestroyDelay : public GameBehaviour {
    CB_BEHAVIOUR(DestroyDelay)

public:
    // --- tuning ------------------------------------------------------------------------------
    float destroyDelay = 0;  // seconds [Limit: >= 0]

    void Start() override;

private:
    Routine DestroyLater();
};

}  // namespace cb
