/*
 * Holds the process's Java VM in an atomic, so any thread can read it, and derives each caller's
 * environment from it.
 */
#include "anysdk/PluginJniHelper.h"

#include <atomic>

namespace anysdk::framework {
namespace {
std::atomic<JavaVM*> gVm{nullptr};
}

void PluginJniHelper::setJavaVM(JavaVM* vm) { gVm.store(vm); }
JavaVM* PluginJniHelper::getJavaVM() { return gVm.load(); }

JNIEnv* PluginJniHelper::getEnv() {
    JavaVM* vm = gVm.load();
    if (!vm) return nullptr;
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_4) == JNI_OK) return static_cast<JNIEnv*>(env);
    JNIEnv* attached = nullptr;
    // Reached when GetEnv gives no environment, as on a native thread the VM does not know yet.
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr) != JNI_OK) return nullptr;
    return attached;
}

}  // namespace anysdk::framework
