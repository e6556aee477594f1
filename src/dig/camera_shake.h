#pragma once
// A short shake of the object's local position, 0.5 s of scaled time. A shake started while
// another runs takes the already shaken position as its rest position.

#include "platform/core/behaviour.h"

namespace cb {

class CameraShake : public GameBehaviour {
    CB_BEHAVIOUR(CameraShake)

public:
    CameraShake();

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
};

}  // namespace cb
