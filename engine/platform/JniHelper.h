#pragma once
// The engine's hold on the Java VM: the library's load hook stores it here,
// and every JNI call of the engine and the game looks its environment up
// through it. Calls look their class and method up each time and delete
// their local references.
#include <jni.h>

namespace engine {

class JniHelper {
public:
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();
    // The calling thread's environment (attaching the thread when needed),
    // or null without a VM.
    static JNIEnv* getEnv();
};

}  // namespace engine
