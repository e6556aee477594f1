#pragma once
// Frame time as behaviours read it. Scaled values stand still while TimeScale is 0.

#include <cstdint>

namespace cb {

struct Time {
    float deltaTime = 0;           // scaled seconds of the current frame
    float unscaledDeltaTime = 0;   // real seconds of the current frame
    float fixedDeltaTime = 0.02f;  // scaled seconds of one physics step
    double time = 0;               // scaled seconds since the world started
    double unscaledTime = 0;       // real seconds since the world started
    double sceneLoadTime = 0;      // scaled `time` when the active scene was loaded
    float timeScale = 1;           // in effect this frame: 0 while paused or held, 1 normal speed
    bool held = false;             // game time is held (a full-screen advert on screen)
    int64_t frameCount = 0;

    [[nodiscard]] float timeSinceLevelLoad() const { return static_cast<float>(time - sceneLoadTime); }
};

}  // namespace cb
