/*
 * Hands out small blocks from bump regions and recycles them through one free list per size class.
 * allocate tries the list first, then the current region, then a new one; deallocate pushes the
 * block back on its list. Requests above kMaxBlock bypass all of this and go to the heap.
 */
#include "engine/actions/ActionArena.h"

#include <new>

namespace engine {
namespace {

// The heap's own alignment is only 8 on 32-bit targets: ask for the granule.
constexpr std::align_val_t kAlignment{ActionArena::kGranule};

}  // namespace

ActionArena::~ActionArena() {
    for (void* region : regions_) ::operator delete(region, kAlignment);
}

ActionArena& ActionArena::shared() {
    static ActionArena* arena = new ActionArena();
    return *arena;
}

void* ActionArena::allocate(size_t size) {
    if (size == 0) size = 1;
    if (size > kMaxBlock) {
        void* block = ::operator new(size, kAlignment);
        inUse_.fetch_add(size, std::memory_order_relaxed);
        return block;
    }
    // Size 40 gives class 3, a 48-byte block; the largest, 512, gives class 32, the last slot of
    // free_.
    const size_t cls = classOf(size);
    inUse_.fetch_add(cls * kGranule, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex_);
    if (FreeBlock* block = free_[cls]) {
        free_[cls] = block->next;
        return block;
    }
    const size_t bytes = cls * kGranule;
    // Both pointers start out null, so the first call finds 0 bytes left and opens a region here.
    if (static_cast<size_t>(end_ - cursor_) < bytes) {
        // The tail of the old region is left unused: at most kMaxBlock bytes.
        char* region = static_cast<char*>(::operator new(kRegionSize, kAlignment));
        regions_.push_back(region);
        cursor_ = region;
        end_ = region + kRegionSize;
    }
    void* block = cursor_;
    // Moving by whole granules keeps the next block 16-byte aligned.
    cursor_ += bytes;
    return block;
}

void ActionArena::deallocate(void* block, size_t size) {
    if (!block) return;
    if (size == 0) size = 1;
    if (size > kMaxBlock) {
        inUse_.fetch_sub(size, std::memory_order_relaxed);
        ::operator delete(block, kAlignment);
        return;
    }
    auto* freed = static_cast<FreeBlock*>(block);
    const size_t cls = classOf(size);
    inUse_.fetch_sub(cls * kGranule, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex_);
    freed->next = free_[cls];
    free_[cls] = freed;
}

}  // namespace engine
