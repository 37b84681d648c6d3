// The native entries that com/ovisto/utilities/JniBridge declares. The Java
// side calls jsonToCpp only on the thread that runs the engine's main loop
// (the message goes straight into Lua).
#include <jni.h>

#include <string>

#include "engine/platform/JniHelper.h"
#include "platform/JavaBridge.h"

extern "C" {

__attribute__((visibility("default"))) void Java_com_ovisto_utilities_JniBridge_jsonToCpp(JNIEnv* env, jclass,
                                                                                         jstring json) {
    if (!env || !json) {
        varn::jsonToCpp("");
        return;
    }
    const char* chars = env->GetStringUTFChars(json, nullptr);
    if (!chars) return;  // out of memory: the exception stays pending for the caller
    varn::jsonToCpp(chars);
    env->ReleaseStringUTFChars(json, chars);
}

__attribute__((visibility("default"))) jstring Java_com_ovisto_utilities_JniBridge_getChannelID(JNIEnv* env, jclass) {
    const std::string id = varn::getChannelID();
    return env ? env->NewStringUTF(id.c_str()) : nullptr;
}

}  // extern "C"
