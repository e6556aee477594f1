#pragma once
// The world's one seedable random generator. Int ranges exclude the upper end, float ranges
// include it. Deterministic for a seed on every platform (its own generator and mapping).

#include <cstdint>

#include "platform/core/math.h"

namespace cb {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    // Integer in [lo, hi); returns lo when hi <= lo.
    int Range(int lo, int hi);
    // Float in [lo, hi].
    float Range(float lo, float hi);
    // Float in [0, 1].
    float Value();
    Vec3 InsideUnitSphere();
    Vec2 InsideUnitCircle();
    uint64_t NextU64();

private:
    uint64_t s_[4];
};

}  // namespace cb
