/*
 * Carves small blocks from 64 KiB chunks, moves blocks between size classes and passes larger ones
 * to malloc and free. Control comes to carve only when a class's free list is empty. Chunks are
 * freed only by the destructor, so the pool must outlive its small blocks.
 */
#include "engine/script/SmallBlockPool.h"

#include <cstdlib>
#include <cstring>

#ifdef VARN_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine {

SmallBlockPool::~SmallBlockPool() {
    for (void* chunk : chunks_) {
        // Lifts the poison left on free blocks and on the uncarved rest before the chunk goes
        // back.
        POOL_UNPOISON(chunk, kChunkSize);
        std::free(chunk);
    }
}

void* SmallBlockPool::carve(size_t cls) {
    const size_t bytes = (cls + 1) * kGrain;
    // Both pointers start null, so the first call finds 0 bytes left and takes a chunk.
    if (size_t(end_ - cursor_) < bytes) {
        // The rest of the old chunk (less than one block of this class) is given up.
        void* chunk = std::aligned_alloc(kGrain, kChunkSize);
        if (!chunk) return nullptr;
        chunks_.push_back(chunk);
        cursor_ = static_cast<char*>(chunk);
        end_ = cursor_ + kChunkSize;
        POOL_POISON(chunk, kChunkSize);
    }
    void* block = cursor_;
    cursor_ += bytes;
    POOL_UNPOISON(block, bytes);
    return block;
}

void* SmallBlockPool::allocateLarge(size_t size) { return std::malloc(size); }

void SmallBlockPool::releaseLarge(void* block) { std::free(block); }

#ifdef VARN_POOL_ASAN
void SmallBlockPool::poison(void* block, size_t size) { POOL_POISON(block, size); }
void SmallBlockPool::unpoison(void* block, size_t size) { POOL_UNPOISON(block, size); }
#endif

// Going from 20 to 30 bytes stays in class 1 (32 bytes) and returns the same block; going from 250
// to 300 leaves the classes, so 250 bytes are copied.
void* SmallBlockPool::resize(void* block, size_t oldSize, size_t newSize) {
    if (!block || oldSize == 0) return allocate(newSize);
    if (oldSize > kLargest && newSize > kLargest) return std::realloc(block, newSize);
    if (oldSize <= kLargest && newSize <= kLargest && classOf(oldSize) == classOf(newSize)) return block;
    void* moved = allocate(newSize);
    if (!moved) return nullptr;
    std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
    release(block, oldSize);
    return moved;
}

}  // namespace engine
