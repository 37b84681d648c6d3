#include "engine/script/SmallBlockPool.h"

#include <cstdlib>
#include <cstring>

// Under AddressSanitizer free blocks are poisoned, so that a read of a freed
// script object is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define VARN_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARN_POOL_ASAN 1
#endif
#endif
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
        POOL_UNPOISON(chunk, kChunkSize);
        std::free(chunk);
    }
}

void* SmallBlockPool::carve(size_t cls) {
    const size_t bytes = (cls + 1) * kGrain;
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

void* SmallBlockPool::allocate(size_t size) {
    if (size > kLargest) return std::malloc(size);
    const size_t cls = classOf(size);
    FreeBlock* block = free_[cls];
    if (!block) return carve(cls);
    POOL_UNPOISON(block, (cls + 1) * kGrain);
    free_[cls] = block->next;
    return block;
}

void SmallBlockPool::release(void* block, size_t size) {
    if (!block) return;
    if (size > kLargest) {
        std::free(block);
        return;
    }
    const size_t cls = classOf(size);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = free_[cls];
    free_[cls] = freed;
    POOL_POISON(block, (cls + 1) * kGrain);
}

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
