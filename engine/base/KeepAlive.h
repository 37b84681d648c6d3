#pragma once
// Every call into a script (a handler, a CallFunc, a delegate report, a
// collector) is a point where anything may be destroyed: the object whose
// method is running, the node it reports on, the list it walks. Native code
// holds each of them with a KeepAlive for as long as it runs across such a
// call, and afterwards checks again what it still needs (is the node still
// running, still in this parent) before it goes on:
//
//     KeepAlive self(this), sender(target);   // the handler may drop both
//     callHandler(...);
//     if (!isRunning()) return;
//
// The last reference may then go when the guard does, at the end of the
// scope, where nothing touches the object any more. An object already in its
// destructor (no references left) is not held.
#include "engine/base/Ref.h"

namespace engine {

class KeepAlive {
public:
    explicit KeepAlive(Ref* object) : object_(object && object->referenceCount() > 0 ? object : nullptr) {
        if (object_) object_->retain();
    }
    ~KeepAlive() {
        if (object_) object_->release();
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    Ref* object_;
};

}  // namespace engine
