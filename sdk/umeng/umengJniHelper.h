#pragma once
// The analytics SDK's own hold on the Java VM, handed over by the library's
// load hook.
#include <jni.h>

namespace umeng {

class umengJniHelper {
public:
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();
};

}  // namespace umeng
