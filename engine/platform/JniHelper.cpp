/*
 * Gives the calling thread a JNI environment and looks up classes and methods through it. The
 * lookups rest on getEnv, which attaches a native thread on first use and arranges its detach for
 * when the thread ends. Until setJavaVM has stored a VM, getEnv returns null and the lookups fail
 * without a log line. A failed lookup clears the pending exception before returning, since most
 * JNI functions must not be called while one is pending.
 */
#include "engine/platform/JniHelper.h"

#include <pthread.h>

#include <atomic>

#include "engine/base/Log.h"

namespace engine {
namespace {
std::atomic<JavaVM*> gVm{nullptr};

// A thread that the helper attached is detached again when it ends: a
// thread that ends attached leaves the VM waiting for it at shutdown, and
// its local references are never freed.
pthread_key_t gDetachKey;
pthread_once_t gDetachKeyOnce = PTHREAD_ONCE_INIT;

// Runs as the key's destructor on the ending thread itself, which is the thread that
// DetachCurrentThread acts on.
void detachEndingThread(void*) {
    if (JavaVM* vm = gVm.load()) vm->DetachCurrentThread();
}

void detachWhenThreadEnds() {
    pthread_once(&gDetachKeyOnce, [] { pthread_key_create(&gDetachKey, detachEndingThread); });
    // A key's destructor runs only for a non-null value, so 1 serves as a mere marker and is not
    // used as an address.
    pthread_setspecific(gDetachKey, reinterpret_cast<void*>(1));
}

bool lookUpMethod(JniMethodInfo& info, const char* classPath, const char* methodName, const char* signature,
                  bool isStatic) {
    // Reset first, so that a failed lookup leaves no class or method from an earlier use of the
    // same struct.
    info = JniMethodInfo{};
    if (!classPath || !methodName || !signature) return false;
    JNIEnv* env = JniHelper::getEnv();
    if (!env) return false;
    jclass cls = JniHelper::getClassID(classPath, env);
    if (!cls) return false;
    jmethodID method = isStatic ? env->GetStaticMethodID(cls, methodName, signature)
                                : env->GetMethodID(cls, methodName, signature);
    if (!method) {
        JniHelper::clearException(env, nullptr);
        log("Failed to find %smethod id of %s.%s%s", isStatic ? "static " : "", classPath, methodName, signature);
        env->DeleteLocalRef(cls);
        return false;
    }
    info.env = env;
    info.classID = cls;
    info.methodID = method;
    return true;
}

}  // namespace

void JniHelper::setJavaVM(JavaVM* vm) { gVm.store(vm); }

JavaVM* JniHelper::getJavaVM() { return gVm.load(); }

JNIEnv* JniHelper::getEnv() {
    JavaVM* vm = gVm.load();
    if (!vm) return nullptr;
    void* env = nullptr;
    // Threads the VM already knows return here without the key being set, so Java's own threads
    // are not detached by this helper.
    if (vm->GetEnv(&env, JNI_VERSION_1_4) == JNI_OK) return static_cast<JNIEnv*>(env);
    JNIEnv* attached = nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr) != JNI_OK) {
        log("Failed to get the environment using AttachCurrentThread()");
        return nullptr;
    }
    detachWhenThreadEnds();
    return attached;
}

jclass JniHelper::getClassID(const char* classPath, JNIEnv* env) {
    if (!classPath) return nullptr;
    if (!env) env = getEnv();
    if (!env) return nullptr;
    jclass cls = env->FindClass(classPath);
    if (!cls) {
        clearException(env, nullptr);
        log("Failed to find class %s", classPath);
    }
    return cls;
}

bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* classPath, const char* methodName,
                                    const char* signature) {
    return lookUpMethod(info, classPath, methodName, signature, true);
}

bool JniHelper::getMethodInfo(JniMethodInfo& info, const char* classPath, const char* methodName,
                              const char* signature) {
    return lookUpMethod(info, classPath, methodName, signature, false);
}

std::string JniHelper::jstring2string(JNIEnv* env, jstring text) {
    if (!env || !text) return std::string();
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) {
        clearException(env, "GetStringUTFChars");
        return std::string();
    }
    // GetStringUTFLength counts encoded bytes, not characters, and so matches the buffer: "é"
    // counts as 2.
    std::string out(chars, static_cast<size_t>(env->GetStringUTFLength(text)));
    env->ReleaseStringUTFChars(text, chars);
    return out;
}

std::string JniHelper::jstring2string(jstring text) { return jstring2string(getEnv(), text); }

jstring JniHelper::newStringUTF(JNIEnv* env, const char* text) {
    if (!env) return nullptr;
    jstring out = env->NewStringUTF(text ? text : "");
    if (!out) clearException(env, "NewStringUTF");
    return out;
}

// A null `during` clears without logging, for callers that write their own message.
bool JniHelper::clearException(JNIEnv* env, const char* during) {
    if (!env || !env->ExceptionCheck()) return false;
    if (during) {
        log("Java exception during %s", during);
        env->ExceptionDescribe();  // prints and clears
    }
    env->ExceptionClear();
    return true;
}

}  // namespace engine
