#pragma once
// The memory of a script state's small objects: blocks of up to kLargest
// bytes in size classes of kGrain bytes, each class a free list, carved from
// chunks taken from the C library; larger blocks go to the C library as
// they are. Most of what the collector makes and frees (strings, tables,
// closures, userdata of points and rects) is small, and a free-list pop is
// cheaper than a general allocator's search.
//
// Callers give each block's size back when they free or resize it (as a Lua
// allocator is told). Freed small blocks stay in their class for reuse until
// the pool is destroyed, which returns every chunk at once.
#include <cstddef>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VARN_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARN_POOL_ASAN 1
#endif
#endif

namespace engine {

class SmallBlockPool {
public:
    static constexpr size_t kGrain = 16;  // also the small blocks' alignment (large ones have malloc's)
    static constexpr size_t kLargest = 256;

    SmallBlockPool() = default;
    SmallBlockPool(const SmallBlockPool&) = delete;
    SmallBlockPool& operator=(const SmallBlockPool&) = delete;
    ~SmallBlockPool();

    // A block of `size` bytes (> 0), or null when memory runs out.
    void* allocate(size_t size) {
        if (size > kLargest) return allocateLarge(size);
        const size_t cls = classOf(size);
        FreeBlock* block = free_[cls];
        if (!block) return carve(cls);
        unpoison(block, (cls + 1) * kGrain);
        free_[cls] = block->next;
        return block;
    }
    // `block` (of `oldSize` bytes) resized to `newSize` (> 0), its bytes kept
    // up to the smaller size; null (the block untouched) when memory runs out.
    void* resize(void* block, size_t oldSize, size_t newSize);
    void release(void* block, size_t size) {
        if (!block) return;
        if (size > kLargest) {
            releaseLarge(block);
            return;
        }
        const size_t cls = classOf(size);
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = free_[cls];
        free_[cls] = freed;
        poison(block, (cls + 1) * kGrain);
    }

    // Bytes held in chunks for small blocks (in use or free).
    size_t chunkBytes() const { return chunks_.size() * kChunkSize; }

private:
    static constexpr size_t kClasses = kLargest / kGrain;
    static constexpr size_t kChunkSize = 64 * 1024;
    struct FreeBlock {
        FreeBlock* next;
    };
    static size_t classOf(size_t size) { return (size - 1) / kGrain; }
    void* carve(size_t cls);
    static void* allocateLarge(size_t size);
    static void releaseLarge(void* block);
    // Free blocks are poisoned under AddressSanitizer, so that a read of a
    // freed script object is still reported.
#ifdef VARN_POOL_ASAN
    static void poison(void* block, size_t size);
    static void unpoison(void* block, size_t size);
#else
    static void poison(void*, size_t) {}
    static void unpoison(void*, size_t) {}
#endif

    FreeBlock* free_[kClasses] = {};
    char* cursor_ = nullptr;  // the unused rest of the newest chunk
    char* end_ = nullptr;
    std::vector<void*> chunks_;
};

}  // namespace engine
