#pragma once
// Reference counting for everything placed in the scene graph or handed to
// scripts. A new object starts with one reference owned by its creator;
// `autorelease` hands that reference to the current pool, which drops it at
// the end of the frame.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Ref;

// Observes the destruction of reference-counted objects (the script bridge
// uses it to invalidate userdata of tracked objects).
using RefDestroyedHook = void (*)(Ref*);

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    void release();
    Ref* autorelease();
    unsigned referenceCount() const { return refCount_; }

    // Unique per object for the life of the process (never reused).
    uint64_t objectId() const { return objectId_; }

    // Script bridge bookkeeping: the registry id of the userdata that stands
    // for this object in Lua, 0 when none.
    int scriptRef = 0;
    // References taken by scripts through retain() and not yet given back: a
    // script may release (or autorelease) only these.
    unsigned scriptRetains = 0;

    static void setDestroyedHook(RefDestroyedHook hook);
    static uint64_t liveObjects();

protected:
    Ref();
    virtual ~Ref();

private:
    unsigned refCount_ = 1;
    uint64_t objectId_;
};

// Stack of pools; the director owns the bottom one and drains it every frame.
class AutoreleasePool {
public:
    AutoreleasePool();   // pushes itself as the current pool
    ~AutoreleasePool();  // drains and pops
    void add(Ref* object);
    void drain();
    size_t size() const { return objects_.size(); }
    bool contains(const Ref* object) const;

    static AutoreleasePool& current();

private:
    std::vector<Ref*> objects_;
};

// Holds one reference for as long as it lives, like a member that owns a child.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~RefPtr() { if (p_) p_->release(); }
    RefPtr& operator=(RefPtr o) noexcept { std::swap(p_, o.p_); return *this; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const T* o) const { return p_ == o; }
    bool operator!=(const T* o) const { return p_ != o; }
    void reset() { RefPtr().swapWith(*this); }
    void swapWith(RefPtr& o) noexcept { std::swap(p_, o.p_); }

private:
    T* p_ = nullptr;
};

// Hands a new object's reference to the current pool and returns it as its
// own type: the body of a create function, `return autoreleased(new T(...));`.
template <class T>
T* autoreleased(T* object) {
    object->autorelease();
    return object;
}

}  // namespace engine
