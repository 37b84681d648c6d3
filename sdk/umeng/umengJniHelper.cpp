/*
 * Holds one JavaVM pointer atomically for use across threads, null until set.
 */
#include "umeng/umengJniHelper.h"

#include <atomic>

namespace umeng {
namespace {
std::atomic<JavaVM*> gVm{nullptr};
}

void umengJniHelper::setJavaVM(JavaVM* vm) { gVm.store(vm); }
JavaVM* umengJniHelper::getJavaVM() { return gVm.load(); }

}  // namespace umeng
