#pragma once
// One process-wide instance of T, made on the first call of Instance().
// Used for the application's root object and the services it starts
// (World, LuaSystem, the animation string pool and data manager).
//
// Main-thread only, like every service it holds: no locking.
namespace varn {

template <typename T>
class Singleton {
public:
    // The instance, created with `new T()` when there is none yet.
    static T* Instance() {
        if (!instance_) instance_ = new T();
        return instance_;
    }

    // The instance when it exists, else null; never creates one.
    static T* Peek() { return instance_; }

    // Deletes the instance (through T's destructor, virtual or not) and
    // clears the slot; the next Instance() makes a new one.
    static void Destroy() {
        T* doomed = instance_;
        instance_ = nullptr;
        delete doomed;
    }

    Singleton() = delete;

private:
    static inline T* instance_ = nullptr;
};

}  // namespace varn
