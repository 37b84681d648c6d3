// The allocator behind actions: adjacent blocks, reuse by size, large blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/actions/ActionArena.h"

using engine::ActionArena;

namespace {

uintptr_t address(void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(ActionArena, ConsecutiveBlocksLieSideBySideAligned) {
    ActionArena arena;
    void* a = arena.allocate(88);
    void* b = arena.allocate(104);
    void* c = arena.allocate(1);
    EXPECT_EQ(address(a) % ActionArena::kGranule, 0u);
    EXPECT_EQ(address(b), address(a) + 96);  // rounded up to the granule
    EXPECT_EQ(address(c), address(b) + 112);
    std::memset(a, 0xab, 88);
    std::memset(b, 0xcd, 104);
    EXPECT_EQ(static_cast<unsigned char*>(a)[87], 0xab);
    arena.deallocate(a, 88);
    arena.deallocate(b, 104);
    arena.deallocate(c, 1);
}

TEST(ActionArena, FreedBlocksAreReusedBySizeClassOnly) {
    ActionArena arena;
    void* a = arena.allocate(64);
    void* b = arena.allocate(64);
    arena.deallocate(a, 64);
    arena.deallocate(b, 64);
    void* other = arena.allocate(80);  // another class: fresh memory
    EXPECT_NE(other, a);
    EXPECT_NE(other, b);
    EXPECT_EQ(arena.allocate(60), b);  // same class (64), last freed first
    EXPECT_EQ(arena.allocate(64), a);
}

TEST(ActionArena, RegionsGrowAndLargeBlocksUseTheHeap) {
    ActionArena arena;
    // More than one region's worth of blocks, all distinct and writable.
    const size_t count = 2 * ActionArena::kRegionSize / 256;
    void* previous = nullptr;
    for (size_t i = 0; i < count; ++i) {
        void* block = arena.allocate(256);
        ASSERT_NE(block, previous);
        ASSERT_EQ(address(block) % ActionArena::kGranule, 0u) << i;  // every region starts aligned
        std::memset(block, static_cast<int>(i), 256);
        previous = block;
    }
    void* large = arena.allocate(ActionArena::kMaxBlock + 1);
    EXPECT_EQ(address(large) % ActionArena::kGranule, 0u);
    std::memset(large, 1, ActionArena::kMaxBlock + 1);
    arena.deallocate(large, ActionArena::kMaxBlock + 1);  // back to the heap (ASan checks the pairing)
}

}  // namespace
