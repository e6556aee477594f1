#pragma once
// bombexplode: one bomb of chapters 1 and 2. When shown it leaves its parent (keeping its
// place), explodes 5 s later - the explosion shows and the bomb, its mark and the rocks it
// covers are hidden - and hides itself 3 s after that.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class bombexplode : public GameBehaviour {
    CB_BEHAVIOUR(bombexplode)
    CB_OPS(bombexplode, nowexplode, offbomb)
public:
    // --- scene references ----------------------------------------------------------------------
    Ref<SceneObject> bombexplosion;  // the explosion effect, shown by nowexplode
    Ref<SceneObject> trainmark;      // hidden by the explosion
    Ref<SceneObject> bombmesh;       // hidden by the explosion
    Ref<SceneObject> rocks;          // hidden by the explosion

    // --- tuning --------------------------------------------------------------------------------
    static constexpr float kFuseSeconds = 5.f;
    static constexpr float kVanishSeconds = 3.f;

    void OnEnable() override;

    // --- operations (delayed-call targets) -----------------------------------------------------
    void nowexplode();
    void offbomb();
};

}  // namespace cb
