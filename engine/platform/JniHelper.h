#pragma once
// The engine's hold on the Java VM: the library's load hook stores it here,
// and every JNI call of the engine and the game looks its environment up
// through it. Calls look their class and method up each time and delete
// their local references (the caller deletes the class reference that a
// successful lookup leaves in JniMethodInfo).
//
// Without a VM (a desktop run) every lookup fails quietly, so each wrapper
// built on the helper is a no-op. With a VM, a failed lookup is logged by
// the helper and the pending Java exception is cleared, so that the caller
// may go on making JNI calls.
#include <jni.h>

#include <string>

namespace engine {

struct JniMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;  // a local reference, deleted by the caller
    jmethodID methodID = nullptr;
};

class JniHelper {
public:
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();
    // The calling thread's environment (attaching the thread when needed),
    // or null without a VM.
    static JNIEnv* getEnv();

    // The class at `classPath` ("com/ovisto/utilities/JniBridge") as a new
    // local reference, or null (logged, exception cleared).
    static jclass getClassID(const char* classPath, JNIEnv* env = nullptr);
    // A static / instance method of the class at `classPath`. On success
    // `info` holds the environment, the class (a local reference) and the
    // method id; on failure nothing is left to delete.
    static bool getStaticMethodInfo(JniMethodInfo& info, const char* classPath, const char* methodName,
                                    const char* signature);
    static bool getMethodInfo(JniMethodInfo& info, const char* classPath, const char* methodName,
                              const char* signature);

    // The characters of a Java string as UTF-8 ("" for null).
    static std::string jstring2string(JNIEnv* env, jstring text);
    static std::string jstring2string(jstring text);
    // A new local Java string; a null text gives the empty string, so a
    // Java method that takes a string never receives null from us.
    static jstring newStringUTF(JNIEnv* env, const char* text);

    // Logs and clears a pending Java exception; true when there was one.
    static bool clearException(JNIEnv* env, const char* during);
};

// Deletes a local reference when it goes out of scope.
template <class T>
class ScopedLocalRef {
public:
    ScopedLocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ~ScopedLocalRef() {
        if (env_ && ref_) env_->DeleteLocalRef(ref_);
    }
    ScopedLocalRef(const ScopedLocalRef&) = delete;
    ScopedLocalRef& operator=(const ScopedLocalRef&) = delete;
    T get() const { return ref_; }

private:
    JNIEnv* env_;
    T ref_;
};

}  // namespace engine
