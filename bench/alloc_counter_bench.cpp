// The allocation counter itself: each kind it counts goes up by one for one call of that kind,
// so a scene benchmark reporting no allocations means none, not an uncounted path.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "alloc_counter.h"

namespace cb {
namespace {

// Called through volatile pointers, so the compiler cannot pair and drop the calls.
void* (*volatile g_malloc)(std::size_t) = std::malloc;
void* (*volatile g_calloc)(std::size_t, std::size_t) = std::calloc;
void* (*volatile g_realloc)(void*, std::size_t) = std::realloc;
void (*volatile g_free)(void*) = std::free;

void BM_AllocationCounter(benchmark::State& state) {
    const bool c_counted = bench::CountsCAllocator();
    for (auto _ : state) {
        const bench::AllocationKinds a = bench::AllocationCountByKind();
        void* m = g_malloc(24);
        const bench::AllocationKinds b = bench::AllocationCountByKind();
        void* c = g_calloc(3, 8);
        const bench::AllocationKinds d = bench::AllocationCountByKind();
        m = g_realloc(m, 4096);
        const bench::AllocationKinds e = bench::AllocationCountByKind();
        auto n = std::make_unique<int[]>(5);
        benchmark::DoNotOptimize(n.get());
        const bench::AllocationKinds f = bench::AllocationCountByKind();
        g_free(m);
        g_free(c);
        const uint64_t want = c_counted ? 1 : 0;
        if (b.malloc - a.malloc != want || d.calloc - b.calloc != want ||
            e.realloc - d.realloc != want || f.operatorNew - e.operatorNew != 1 ||
            f.malloc != e.malloc) {
            state.SkipWithError("the allocation counter misses a kind of allocation");
            return;
        }
    }
    state.counters["counts_c_allocator"] = c_counted ? 1 : 0;
}
BENCHMARK(BM_AllocationCounter);

}  // namespace
}  // namespace cb
