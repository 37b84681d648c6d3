// The small-block pool behind the scripts' memory: blocks keep their bytes
// through every kind of resize, freed blocks come back, and no two live
// blocks overlap.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/script/SmallBlockPool.h"

namespace {

using engine::SmallBlockPool;

void fill(void* block, size_t size, unsigned char seed) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i);
}

bool holds(const void* block, size_t size, unsigned char seed) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != static_cast<unsigned char>(seed + i)) return false;
    }
    return true;
}

TEST(SmallBlockPool, ResizesKeepTheBytesAcrossClassesAndTheLargeBlockBoundary) {
    SmallBlockPool pool;
    struct Case { size_t from, to; };
    const Case cases[] = {
        {1, 16},     // same class: the block stays
        {17, 40},    // small → larger class
        {200, 20},   // small → smaller class
        {100, 4000}, // small → large
        {4000, 60},  // large → small
        {300, 9000}, // large → large
        {256, 257},  // the boundary itself
        {257, 256},
    };
    unsigned char seed = 1;
    for (const Case& c : cases) {
        void* block = pool.allocate(c.from);
        ASSERT_NE(block, nullptr);
        // Aligned for any object (the C library's own alignment for large blocks).
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u) << c.from;
        fill(block, c.from, seed);
        void* moved = pool.resize(block, c.from, c.to);
        ASSERT_NE(moved, nullptr);
        EXPECT_TRUE(holds(moved, c.from < c.to ? c.from : c.to, seed)) << c.from << " -> " << c.to;
        fill(moved, c.to, seed);  // the whole new size is writable
        pool.release(moved, c.to);
        ++seed;
    }
}

TEST(SmallBlockPool, FreedBlocksAreReusedAndLiveBlocksNeverOverlap) {
    SmallBlockPool pool;
    // Enough blocks of mixed classes to need several chunks.
    std::vector<std::pair<void*, size_t>> live;
    for (size_t i = 0; i < 6000; ++i) {
        size_t size = 1 + (i * 37) % SmallBlockPool::kLargest;
        void* block = pool.allocate(size);
        ASSERT_NE(block, nullptr);
        fill(block, size, static_cast<unsigned char>(i));
        live.emplace_back(block, size);
    }
    EXPECT_GT(pool.chunkBytes(), size_t(64 * 1024));
    for (size_t i = 0; i < live.size(); ++i) {
        ASSERT_TRUE(holds(live[i].first, live[i].second, static_cast<unsigned char>(i))) << "block " << i;
    }
    // A freed block of a class is the next one that class hands out, and
    // freeing everything and allocating it again takes no new chunk.
    void* block = live[10].first;
    pool.release(block, live[10].second);
    EXPECT_EQ(pool.allocate(live[10].second), block);
    const size_t chunks = pool.chunkBytes();
    for (auto& [b, size] : live) pool.release(b, size);
    for (auto& [b, size] : live) b = pool.allocate(size);
    EXPECT_EQ(pool.chunkBytes(), chunks);
}

}  // namespace
