#pragma once
// Cache hints for the engine's per-frame passes over thousands of scattered objects (engine
// internal). A hint never faults and changes no result; it only starts the memory read early.

#include <cstddef>

namespace cb {

// How far ahead a pass asks for the object it will reach: far enough for the read to land,
// near enough for it to stay in cache.
inline constexpr size_t kTickPrefetchAhead = 8;

// Asks for the cache lines round `p`: a little before it (a base class part) and the lines
// after it (the fields).
inline void PrefetchAround(const void* p) {
    if (!p) return;
    const char* c = static_cast<const char*>(p);
    __builtin_prefetch(c - 64);
    __builtin_prefetch(c);
    __builtin_prefetch(c + 64);
    __builtin_prefetch(c + 128);
    __builtin_prefetch(c + 192);
}

}  // namespace cb
