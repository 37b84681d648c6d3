#pragma once
// Counts the JNI local references that code running on the calling thread
// creates and does not delete, through the JNI function table itself: while
// a count runs, the thread's JNIEnv points at a copy of its table whose
// entries that hand out a local reference (and DeleteLocalRef, and the
// local frames) count before passing on to the VM's own. It does not depend
// on what any VM's checks print, and the VM's checks (-Xcheck:jni) still run
// underneath.
//
// Only the calling thread is counted. JNI calls that native methods make
// while Java code called from the counted code runs (the class library's
// natives, a callback into the library) are left out: their references die
// with those methods' own frames.
#include <jni.h>

#include <functional>

namespace varn_test {

// Runs `body` with the counting table installed on `env` and returns the
// number of local references it left behind (handed out and not deleted,
// those of frames popped by PopLocalFrame excluded).
long countLocalReferencesLeft(JNIEnv* env, const std::function<void()>& body);

}  // namespace varn_test
