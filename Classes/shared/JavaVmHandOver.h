#pragma once
// The load hook hands the Java VM to the engine's JNI helper and then to the
// two SDK layers that keep their own: the AnySDK plug-in framework
// (PluginJniHelper::setJavaVM) and the Umeng analytics SDK
// (umengJniHelper::setJavaVM, given the VM as read back from the engine).
//
// The SDK layers arrive with the platform work: each installs its receiver
// here from a static initialiser of its own (those run when the library is
// loaded, before the load hook), and the load hook calls whichever are set,
// in that order. Unset receivers are skipped.
#include <jni.h>

namespace varn {

using JavaVmReceiver = void (*)(JavaVM* vm);

void setPluginJavaVmReceiver(JavaVmReceiver receiver);
void setUmengJavaVmReceiver(JavaVmReceiver receiver);
void handJavaVmToSdks(JavaVM* vm);

}  // namespace varn
