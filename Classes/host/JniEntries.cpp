// The library's entries called by the Java side: the load hook and the
// native init of the engine's Java renderer.
#include <jni.h>

#include "engine/platform/JniHelper.h"
#include "host/JavaVmHandOver.h"
#include "host/RendererInit.h"

extern "C" {

__attribute__((visibility("default"))) jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    engine::JniHelper::setJavaVM(vm);
    varn::handJavaVmToSdks(engine::JniHelper::getJavaVM());
    return JNI_VERSION_1_4;
}

// The engine's Java renderer (com.ovisto.engine.EngineRenderer) calls this
// from onSurfaceCreated.
__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeInit(JNIEnv* /*env*/,
                                                                                            jclass /*cls*/,
                                                                                            jint width,
                                                                                            jint height) {
    varn::rendererInit(width, height);
}

}  // extern "C"
