#include "dig/camera_shake.h"

#include <cstdlib>

#include "platform/core/error.h"
#include "platform/core/world.h"

namespace cb {

void CameraShake::Shake(float amplitude) {
    originalPos = gameObject().localPosition();
    StartRoutine(ShakeRoutine(amplitude), "Shake");
}

Routine CameraShake::ShakeRoutine(float amplitude) {
    // The rest position is the shared field: a shake started meanwhile moves the rest of both
    // to the position shaken at that moment, and that is where the object ends.
    float elapsed = 0;
    while (elapsed < kShakeSeconds) {
        gameObject().SetLocalPosition(originalPos +
                                      world().random().InsideUnitSphere() * amplitude);
        elapsed += time().deltaTime;
        co_await NextFrame();
    }
    if (SceneObject* temp = TempObject.get()) temp->SetActive(false);
    gameObject().SetLocalPosition(originalPos);
}

void CameraShake::ShakeOp(const std::string& amplitude) {
    char* end = nullptr;
    float value = std::strtof(amplitude.c_str(), &end);
    CB_FAIL_COND_MSG(end == amplitude.c_str(), log(), "CameraShake: amplitude \"", amplitude,
                     "\" is not a number");
    Shake(value);
}

}  // namespace cb
