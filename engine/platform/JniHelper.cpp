#include "engine/platform/JniHelper.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<JavaVM*> gVm{nullptr};
}

void JniHelper::setJavaVM(JavaVM* vm) { gVm.store(vm); }

JavaVM* JniHelper::getJavaVM() { return gVm.load(); }

JNIEnv* JniHelper::getEnv() {
    JavaVM* vm = gVm.load();
    if (!vm) return nullptr;
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_4) == JNI_OK) return static_cast<JNIEnv*>(env);
    JNIEnv* attached = nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr) != JNI_OK) return nullptr;
    return attached;
}

}  // namespace engine
