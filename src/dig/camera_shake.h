#pragma once
// A short shake of the object's local position, 0.5 s of scaled time. A shake started while
// another runs takes the already shaken position as its rest position.

#include "platform/core/behaviour.h"

namespace cb {

class CameraShake : public GameBehaviour {
    CB_BEHAVIOUR(CameraShake)
    // Content events pass the amplitude as text; whole-number amplitudes also come as ints.
    CB_OP_TABLE(CameraShake, CB_OP_AS("Shake", ShakeOp), CB_OP_AS("Shake", ShakeWhole))

public:

    // --- state -------------------------------------------------------------------------------
    Vec3 originalPos{};  // the local position before the shake
    // --- scene references --------------------------------------------------------------------
    Ref<SceneObject> TempObject;  // hidden when a shake ends

    // --- tuning ------------------------------------------------------------------------------
    static constexpr float kShakeSeconds = 0.5f;

    // --- operations --------------------------------------------------------------------------
    void Shake(float amplitude);

private:
    Routine ShakeRoutine(float amplitude);
    void ShakeOp(const std::string& amplitude);
    void ShakeWhole(int amplitude) { Shake(static_cast<float>(amplitude)); }
};

}  // namespace cb
