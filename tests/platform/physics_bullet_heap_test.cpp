// Bullet's heap: blocks come back from the free lists, aligned, whatever their size.
#include "platform/physics/bullet_heap.h"

#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstring>

namespace cb {
namespace {

TEST(BulletHeap, BlocksAreAlignedAndAFreedOneServesTheNextOfItsSize) {
    bullet_heap::Install();
    for (int size : {1, 48, 100, 1000, 16000, 1 << 20}) {
        void* a = btAlignedAlloc(size, 16);
        ASSERT_NE(a, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u) << size;
        std::memset(a, 0xAB, static_cast<size_t>(size));  // the whole block is usable
        btAlignedFree(a);
#if !defined(__SANITIZE_ADDRESS__)
        // A size a class holds comes back as the block just freed; a huge one is malloc's.
        void* b = btAlignedAlloc(size, 16);
        if (size <= 16000) {
            EXPECT_EQ(a, b) << size;
        }
        btAlignedFree(b);
#endif
    }
    btAlignedFree(nullptr);  // as free does, nothing
}

}  // namespace
}  // namespace cb
