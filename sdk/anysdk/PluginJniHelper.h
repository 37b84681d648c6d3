#pragma once
// The plug-in framework's own hold on the Java VM, handed over by the
// library's load hook.
#include <jni.h>

namespace anysdk::framework {

class PluginJniHelper {
public:
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();
    // The calling thread's environment (attached when needed), or null.
    static JNIEnv* getEnv();
};

}  // namespace anysdk::framework
