/*
 * Random numbers all come from NextU64, which advances four state words that Seed fills from one
 * value. Each draw shifts later results, so call order matters. The sphere and circle methods
 * redraw until a point fits, so their number of draws varies.
 */
#include "platform/core/random.h"

namespace cb {
namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
    uint64_t x = seed;
    // SplitMix advances x by reference, so the four words differ and cannot all be zero, a state
    // NextU64 would never leave.
    for (auto& s : s_) s = SplitMix(x);
}

uint64_t Random::NextU64() {  // xoshiro256**
    uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened first, since hi - lo can overflow int. For -3 and 2 the span is 5, giving -3 to 1.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    return static_cast<int>(lo + static_cast<int64_t>(NextU64() % span));
}

float Random::Value() {
    // 24 random bits over [0, 2^24] inclusive of both ends.
    uint64_t v = NextU64() % ((1ull << 24) + 1);
    return static_cast<float>(v) / static_cast<float>(1u << 24);
}

float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

Vec3 Random::InsideUnitSphere() {
    for (;;) {
        Vec3 p{Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (p.SqrMagnitude() <= 1.f) return p;
    }
}

Vec2 Random::InsideUnitCircle() {
    for (;;) {
        Vec2 p{Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (p.x * p.x + p.y * p.y <= 1.f) return p;
    }
}

}  // namespace cb
