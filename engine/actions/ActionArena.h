#pragma once
// Storage of actions. A node's action tree (the leaves, the sequence around
// them, the repeat around that) is created in one burst and stepped together
// every frame; taken from one bump region those objects lie side by side,
// and the trees of nodes created one after another follow each other, so a
// frame's pass over all actions reads memory nearly in order instead of
// hopping through the general heap.
//
// Blocks are sized in steps of 16 bytes (16-byte aligned). A freed block goes
// on the free list of its size and is handed out again before the region
// grows; regions are kept for the life of the process. Blocks larger than
// kMaxBlock come from the general heap. Safe for use from any thread.
#include <cstddef>
#include <atomic>
#include <mutex>
#include <vector>

namespace engine {

class ActionArena {
public:
    static constexpr size_t kGranule = 16;
    static constexpr size_t kMaxBlock = 512;
    static constexpr size_t kRegionSize = 64 * 1024;

    ActionArena() = default;
    ~ActionArena();
    ActionArena(const ActionArena&) = delete;
    ActionArena& operator=(const ActionArena&) = delete;

    // Never null (throws std::bad_alloc like operator new when memory runs out).
    void* allocate(size_t size);
    // `size` is the size passed to allocate.
    void deallocate(void* block, size_t size);
    // Bytes handed out from regions and not given back (memory figures:
    // regions outlive their blocks, so the heap alone does not show them).
    size_t bytesInUse() const { return inUse_.load(std::memory_order_relaxed); }

    // The arena behind Action's operator new (never destroyed, so that actions
    // released by static destructors still have their storage).
    static ActionArena& shared();

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static size_t classOf(size_t size) { return (size + kGranule - 1) / kGranule; }

    std::mutex mutex_;
    FreeBlock* free_[kMaxBlock / kGranule + 1] = {};
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    std::vector<void*> regions_;
    std::atomic<size_t> inUse_{0};
};

}  // namespace engine
