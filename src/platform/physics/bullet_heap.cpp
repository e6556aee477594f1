#include "platform/physics/bullet_heap.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace cb::bullet_heap {

namespace {

// Sanitizer builds keep Bullet on the heap, so every block stays checked.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPool = false;
#else
constexpr bool kPool = true;
#endif

// Each block starts with a header: a mark (telling our blocks from any made before the
// hook went in) and the block's size class. Bullet aligns what it asks for itself, so 8
// bytes do. Small classes go in 16-byte steps, so tree nodes lie as densely as malloc would
// lay them (a ray or an AABB walk touches fewer cache lines); larger ones double.
constexpr std::size_t kHeader = 8;
constexpr uint32_t kMark = 0xB0117E44u;
constexpr uint32_t kLarge = 0xFFFFFFFFu;  // above the largest class: malloc and free
constexpr std::size_t kStep = 16;
constexpr uint32_t kSteps = 16;                // 16 B to 256 B
constexpr uint32_t kClasses = kSteps + 6;      // then 512 B to 16 KiB

struct Header {
    uint32_t mark;
    uint32_t size_class;
};
static_assert(sizeof(Header) <= kHeader);

struct FreeBlock {
    FreeBlock* next;
};

// Per thread, as physics worlds may live on other threads (tests); a block freed on another
// thread than it came from joins that thread's lists. The lists only grow to the peak each
// thread held at once, and go back to malloc when the thread ends.
struct Lists {
    FreeBlock* heads[kClasses] = {};
    ~Lists();
};
thread_local Lists t_lists;
thread_local bool t_lists_gone = false;  // trivially destroyed, so readable after ~Lists

Lists::~Lists() {
    t_lists_gone = true;
    for (FreeBlock*& head : heads)
        while (head) {
            FreeBlock* next = head->next;
            std::free(head);
            head = next;
        }
}

uint32_t ClassOf(std::size_t total) {
    if (total <= kStep * kSteps) return static_cast<uint32_t>((total + kStep - 1) / kStep - 1);
    uint32_t k = kSteps;
    std::size_t size = kStep * kSteps * 2;
    while (size < total && k < kClasses) {
        size <<= 1;
        ++k;
    }
    return k < kClasses ? k : kLarge;
}

std::size_t SizeOf(uint32_t k) {
    return k < kSteps ? kStep * (k + 1) : (kStep * kSteps) << (k - kSteps + 1);
}

void* Allocate(std::size_t size) {
    const std::size_t total = size + kHeader;
    const uint32_t k = ClassOf(total);
    void* block = nullptr;
    if (k != kLarge && !t_lists_gone && t_lists.heads[k]) {
        FreeBlock* b = t_lists.heads[k];
        t_lists.heads[k] = b->next;
        block = b;
    } else {
        block = std::malloc(k == kLarge ? total : SizeOf(k));
        if (!block) return nullptr;
    }
    auto* h = static_cast<Header*>(block);
    h->mark = kMark;
    h->size_class = k;
    return static_cast<char*>(block) + kHeader;
}

void Free(void* p) {
    if (!p) return;
    void* block = static_cast<char*>(p) - kHeader;
    auto* h = static_cast<Header*>(block);
    if (h->mark != kMark) {  // from malloc before the hook went in
        std::free(p);
        return;
    }
    const uint32_t k = h->size_class;
    h->mark = 0;
    if (k == kLarge || t_lists_gone) {
        std::free(block);
        return;
    }
    auto* b = static_cast<FreeBlock*>(block);
    b->next = t_lists.heads[k];
    t_lists.heads[k] = b;
}

}  // namespace

void Install() {
    if constexpr (!kPool) return;
    static const bool installed = [] {
        btAlignedAllocSetCustom(Allocate, Free);
        return true;
    }();
    (void)installed;
}

}  // namespace cb::bullet_heap
