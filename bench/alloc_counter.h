#pragma once
// Heap allocations made by this benchmark binary (alloc_counter.cpp), so a benchmark can report
// how many allocations its loop makes: every form of operator new, and the C allocator's
// malloc, calloc and realloc (libraries below the engine allocate through those).
#include <benchmark/benchmark.h>

#include <cstdint>

namespace cb::bench {

// Allocations of every counted kind since the program started.
[[nodiscard]] uint64_t AllocationCount();

// The same, one kind at a time (to tell where a count comes from).
struct AllocationKinds {
    uint64_t operatorNew = 0;
    uint64_t malloc = 0;
    uint64_t calloc = 0;
    uint64_t realloc = 0;
};
[[nodiscard]] AllocationKinds AllocationCountByKind();

// False in a sanitizer build, where the sanitizer owns malloc and only operator new is counted.
[[nodiscard]] bool CountsCAllocator();

// Reports `allocations` made over the whole loop as "allocs_per_frame", one iteration being
// one frame.
inline void ReportAllocations(benchmark::State& state, uint64_t allocations) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

}  // namespace cb::bench
