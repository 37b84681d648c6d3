// The library's entries called by the Java side: the load hook, and the
// entries of the engine's Java renderer (com.ovisto.engine.EngineRenderer),
// which the shell calls on its GL thread: surface created (nativeInit),
// frames, surface size, touches, keys, pause and resume, keyboard text.
// Each entry past nativeInit does nothing until the game runs (ShellEntries.h).
#include <jni.h>

#include <string>
#include <vector>

#include "engine/platform/JniHelper.h"
#include "engine/platform/TextInput.h"
#include "shared/JavaVmHandOver.h"
#include "host/RendererInit.h"
#include "host/ShellEntries.h"

namespace {

const char* const kSurfaceViewClass = "com/ovisto/engine/EngineGLSurfaceView";

// The shell's view opens its keyboard when a text field takes focus and
// closes it when the last one lets go.
void setKeyboardVisible(bool visible) {
    engine::JniMethodInfo t;
    const char* method = visible ? "openKeyboard" : "closeKeyboard";
    if (!engine::JniHelper::getStaticMethodInfo(t, kSurfaceViewClass, method, "()V")) return;
    t.env->CallStaticVoidMethod(t.classID, t.methodID);
    engine::JniHelper::clearException(t.env, method);
    t.env->DeleteLocalRef(t.classID);
}

// A Java string as standard UTF-8 (JNI's own UTF form encodes characters
// outside the basic plane as two surrogates, which a text field must not see).
std::string utf8Of(JNIEnv* env, jstring text) {
    std::string out;
    if (!text) return out;
    const jsize length = env->GetStringLength(text);
    const jchar* units = env->GetStringChars(text, nullptr);
    if (!units) {
        engine::JniHelper::clearException(env, "GetStringChars");
        return out;
    }
    for (jsize i = 0; i < length; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // a lone surrogate
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    env->ReleaseStringChars(text, units);
    return out;
}

// The pointers of a multi-touch event; arrays of different lengths give
// the pointers all three have.
using TouchArrayEntry = void (*)(const int*, const float*, const float*, size_t);
void deliverTouches(JNIEnv* env, jintArray ids, jfloatArray xs, jfloatArray ys, TouchArrayEntry entry) {
    if (!ids || !xs || !ys || !varn::shell::isRunning()) return;
    jsize n = env->GetArrayLength(ids);
    if (env->GetArrayLength(xs) < n) n = env->GetArrayLength(xs);
    if (env->GetArrayLength(ys) < n) n = env->GetArrayLength(ys);
    if (n <= 0) return;
    std::vector<jint> id(static_cast<size_t>(n));
    std::vector<jfloat> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    env->GetIntArrayRegion(ids, 0, n, id.data());
    env->GetFloatArrayRegion(xs, 0, n, x.data());
    env->GetFloatArrayRegion(ys, 0, n, y.data());
    if (engine::JniHelper::clearException(env, "touch arrays")) return;
    static_assert(sizeof(jint) == sizeof(int) && sizeof(jfloat) == sizeof(float), "JNI number sizes");
    entry(reinterpret_cast<const int*>(id.data()), x.data(), y.data(), id.size());
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    engine::JniHelper::setJavaVM(vm);
    varn::handJavaVmToSdks(engine::JniHelper::getJavaVM());
    engine::textinput::setKeyboardVisibilityHandler(setKeyboardVisible);
    return JNI_VERSION_1_4;
}

// From onSurfaceCreated, each time the GL surface is created.
__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeInit(JNIEnv* /*env*/,
                                                                                            jclass /*cls*/,
                                                                                            jint width,
                                                                                            jint height) {
    varn::rendererInit(width, height);
}

// From onDrawFrame: one frame of the main loop.
__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeRender(JNIEnv*, jclass) {
    varn::shell::drawFrame();
}

// From onSurfaceChanged, with the new size in pixels.
__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeOnSurfaceChanged(
    JNIEnv*, jclass, jint width, jint height) {
    varn::shell::surfaceChanged(width, height);
}

// Touches: pointer ids and positions in surface pixels, origin top-left.
__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeTouchesBegin(
    JNIEnv*, jclass, jint id, jfloat x, jfloat y) {
    varn::shell::touchesBegan(id, x, y);
}

__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeTouchesMove(
    JNIEnv* env, jclass, jintArray ids, jfloatArray xs, jfloatArray ys) {
    deliverTouches(env, ids, xs, ys, varn::shell::touchesMoved);
}

__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeTouchesEnd(
    JNIEnv*, jclass, jint id, jfloat x, jfloat y) {
    varn::shell::touchesEnded(id, x, y);
}

__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeTouchesCancel(
    JNIEnv* env, jclass, jintArray ids, jfloatArray xs, jfloatArray ys) {
    deliverTouches(env, ids, xs, ys, varn::shell::touchesCancelled);
}

// The back (4) and menu (82) keys: true when the game took the key.
__attribute__((visibility("default"))) jboolean Java_com_ovisto_engine_EngineRenderer_nativeKeyDown(JNIEnv*, jclass,
                                                                                                    jint keyCode) {
    return varn::shell::keyDown(keyCode) ? JNI_TRUE : JNI_FALSE;
}

// The activity's onPause and onResume.
__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeOnPause(JNIEnv*, jclass) {
    varn::shell::pause();
}

__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeOnResume(JNIEnv*, jclass) {
    varn::shell::resume();
}

// The keyboard opened by EngineGLSurfaceView.openKeyboard.
__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeInsertText(JNIEnv* env,
                                                                                                   jclass,
                                                                                                   jstring text) {
    if (!varn::shell::isRunning()) return;
    const std::string utf8 = utf8Of(env, text);
    varn::shell::insertText(utf8.data(), utf8.size());
}

__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeDeleteBackward(JNIEnv*,
                                                                                                       jclass) {
    varn::shell::deleteBackward();
}

__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeKeyboardDone(JNIEnv*,
                                                                                                     jclass) {
    varn::shell::returnPressed();
}

__attribute__((visibility("default"))) void Java_com_ovisto_engine_EngineRenderer_nativeKeyboardClosed(JNIEnv*,
                                                                                                       jclass) {
    varn::shell::keyboardClosed();
}

}  // extern "C"
