#include "engine/base/Ref.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "engine/base/Log.h"

namespace engine {

namespace {
RefDestroyedHook g_destroyedHook = nullptr;
std::atomic<uint64_t> g_nextId{1};
std::atomic<uint64_t> g_live{0};
// Each thread has its own stack of pools, so that a worker (the property
// list reader of an asynchronous load) can build objects without racing the
// main thread's pool.
std::vector<AutoreleasePool*>& poolStack() {
    thread_local std::vector<AutoreleasePool*> stack;
    return stack;
}
}  // namespace

Ref::Ref() : objectId_(g_nextId++) { ++g_live; }

Ref::~Ref() {
    if (g_destroyedHook && scriptRef) g_destroyedHook(this);
    --g_live;
}

void Ref::retain() {
    VARN_ASSERT(refCount_ > 0, "retain of a destroyed object");
    ++refCount_;
}

void Ref::release() {
    VARN_ASSERT(refCount_ > 0, "release of a destroyed object");
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().add(this);
    return this;
}

void Ref::setDestroyedHook(RefDestroyedHook hook) { g_destroyedHook = hook; }
uint64_t Ref::liveObjects() { return g_live; }

AutoreleasePool::AutoreleasePool() { poolStack().push_back(this); }

AutoreleasePool::~AutoreleasePool() {
    drain();
    auto& stack = poolStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

void AutoreleasePool::add(Ref* object) { objects_.push_back(object); }

void AutoreleasePool::drain() {
    // Releasing may autorelease more objects into this pool (a destructor
    // that creates a temporary); loop until nothing is left.
    while (!objects_.empty()) {
        std::vector<Ref*> batch;
        batch.swap(objects_);
        for (Ref* object : batch) object->release();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

AutoreleasePool& AutoreleasePool::current() {
    auto& stack = poolStack();
    if (stack.empty()) {
        // The thread's bottom pool; on the main thread the director drains it
        // every frame, elsewhere it drains when the thread ends.
        thread_local std::unique_ptr<AutoreleasePool> bottom(new AutoreleasePool());
    }
    return *stack.back();
}

}  // namespace engine
