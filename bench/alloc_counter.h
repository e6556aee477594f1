#pragma once
// Heap allocations made by this benchmark binary: its global operator new counts every call
// (alloc_counter.cpp), so a benchmark can report how many allocations its loop makes.
#include <cstdint>

namespace cb::bench {

// Allocations (every form of operator new) since the program started.
[[nodiscard]] uint64_t AllocationCount();

}  // namespace cb::bench
