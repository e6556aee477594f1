// The counting allocator hooks of the benchmark binary. Every replaceable global operator new
// counts the call and takes its memory from the C library's own allocator entry points
// (__libc_malloc, __libc_memalign), so it is not counted a second time as a malloc. In a
// sanitizer build the sanitizer owns malloc: operator new goes through it, uncounted as a malloc. malloc,
// calloc and realloc are defined here too, which puts them in front of the C library's for the
// whole process (shared libraries included); each counts and forwards. free stays the C
// library's. Relaxed atomics: a count, not an ordering.
#include "alloc_counter.h"

#include <atomic>
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CB_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define CB_SANITIZED_ALLOCATOR 1
#endif
#endif
#ifndef CB_SANITIZED_ALLOCATOR
#define CB_SANITIZED_ALLOCATOR 0
#endif

#if CB_SANITIZED_ALLOCATOR
#include <cstdlib>
#define CB_RAW_MALLOC std::malloc
#define CB_RAW_MEMALIGN(a, s) std::aligned_alloc((a), ((s) + (a) - 1) / (a) * (a))
#define CB_RAW_FREE std::free
#else
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t align, std::size_t size);
void __libc_free(void* p);
}
#define CB_RAW_MALLOC __libc_malloc
#define CB_RAW_MEMALIGN __libc_memalign
#define CB_RAW_FREE __libc_free
#endif

namespace {

std::atomic<uint64_t> g_new{0};
std::atomic<uint64_t> g_malloc{0};
std::atomic<uint64_t> g_calloc{0};
std::atomic<uint64_t> g_realloc{0};

void Count(std::atomic<uint64_t>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }

void* Allocate(std::size_t size) {
    Count(g_new);
    return CB_RAW_MALLOC(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    Count(g_new);
    std::size_t a = static_cast<std::size_t>(align);
    if (a < sizeof(void*)) a = sizeof(void*);
    return CB_RAW_MEMALIGN(a, size == 0 ? 1 : size);
}

}  // namespace

namespace cb::bench {

AllocationKinds AllocationCountByKind() {
    AllocationKinds k;
    k.operatorNew = g_new.load(std::memory_order_relaxed);
    k.malloc = g_malloc.load(std::memory_order_relaxed);
    k.calloc = g_calloc.load(std::memory_order_relaxed);
    k.realloc = g_realloc.load(std::memory_order_relaxed);
    return k;
}

uint64_t AllocationCount() {
    const AllocationKinds k = AllocationCountByKind();
    return k.operatorNew + k.malloc + k.calloc + k.realloc;
}

bool CountsCAllocator() { return !CB_SANITIZED_ALLOCATOR; }

}  // namespace cb::bench

#if !CB_SANITIZED_ALLOCATOR
extern "C" {
void* malloc(std::size_t size) {
    Count(g_malloc);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count(g_calloc);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    Count(g_realloc);
    return __libc_realloc(p, size);
}
}
#endif

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
// Being noexcept, the nothrow forms report failure by returning the null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = AllocateAligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    if (void* p = AllocateAligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, align);
}

void operator delete(void* p) noexcept { CB_RAW_FREE(p); }
void operator delete[](void* p) noexcept { CB_RAW_FREE(p); }
void operator delete(void* p, std::size_t) noexcept { CB_RAW_FREE(p); }
void operator delete[](void* p, std::size_t) noexcept { CB_RAW_FREE(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CB_RAW_FREE(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CB_RAW_FREE(p); }
void operator delete(void* p, std::align_val_t) noexcept { CB_RAW_FREE(p); }
void operator delete[](void* p, std::align_val_t) noexcept { CB_RAW_FREE(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { CB_RAW_FREE(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { CB_RAW_FREE(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { CB_RAW_FREE(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { CB_RAW_FREE(p); }
