// Natives of com.ovisto.varntest.Harness: the library's set-up and frames
// for a Java test program, and a window on its log. Linked against the
// varn shared library, so it works on the very objects the Java shell's
// entries reach.
#include <jni.h>

#include <mutex>
#include <vector>
#include <thread>
#include <string>

#include <lua.hpp>

#include "anysdk/PluginJniHelper.h"
#include "engine/base/Log.h"
#include "engine/base/Settings.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/JniHelper.h"
#include "engine/platform/TextInput.h"
#include "engine/director/GLView.h"
#include "host/HostServices.h"
#include "shared/Singleton.h"
#include "host/World.h"
#include "platform/JavaBridge.h"
#include "platform/WebView.h"
#include "script/LuaSystem.h"
#include "umeng/umengJniHelper.h"
#include "LocalRefCounter.h"

namespace {

std::mutex gLogMutex;
std::string gLog;
long gLocalReferencesLeft = 0;  // by the last counted call

engine::GLView* gGLView = nullptr;  // the headless surface, when a test asked for one

class RecordingTextField : public engine::TextInputReceiver {
public:
    void insertText(const std::string& utf8) override { typed += utf8; }
    void deleteBackward() override { typed += "<del>"; }
    void returnPressed() override { typed += "<done>"; }
    void keyboardClosed() override { typed += "<closed>"; }
    std::string typed;
};
RecordingTextField gTextField;

std::string text(JNIEnv* env, jstring s) { return engine::JniHelper::jstring2string(env, s); }

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_ovisto_varntest_Harness_setUp(JNIEnv* env, jclass, jstring game,
                                                                   jstring writable) {
    engine::setLogSink([](const std::string& line) {
        std::lock_guard<std::mutex> lock(gLogMutex);
        gLog += line;
        gLog += '\n';
    });
    const bool settings = engine::Settings::instance().loadFromEnvironment();
    engine::FileUtils& files = engine::FileUtils::instance();
    files.setResourceRoot(text(env, game));
    files.setWritablePath(text(env, writable));
    engine::Director::getInstance()->setFixedDeltaTime(1.0f / 60);
    return settings ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_ovisto_varntest_Harness_sdkLayersHaveTheVm(JNIEnv*, jclass) {
    JavaVM* vm = engine::JniHelper::getJavaVM();
    return vm && anysdk::framework::PluginJniHelper::getJavaVM() == vm &&
                   umeng::umengJniHelper::getJavaVM() == vm
               ? JNI_TRUE
               : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_ovisto_varntest_Harness_frames(JNIEnv*, jclass, jint count) {
    for (jint i = 0; i < count; ++i) engine::Director::getInstance()->mainLoop();
}

JNIEXPORT void JNICALL Java_com_ovisto_varntest_Harness_runLua(JNIEnv* env, jclass, jstring code) {
    varn::Singleton<varn::LuaSystem>::Instance()->executeString(text(env, code).c_str());
}

namespace {

// A chunk's first result as text ("<error> message" when it fails, "nil"
// for no result).
std::string evaluate(const std::string& chunk) {
    lua_State* L = varn::Singleton<varn::LuaSystem>::Instance()->getState();
    if (!L) return "<error> no Lua state";
    const int top = lua_gettop(L);
    std::string out;
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        out = std::string("<error> ") + (lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
    } else if (lua_isnil(L, -1)) {
        out = "nil";
    } else if (lua_isboolean(L, -1)) {
        out = lua_toboolean(L, -1) ? "true" : "false";
    } else {
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        out = s ? std::string(s, n) : "<not a string>";
    }
    lua_settop(L, top);
    return out;
}

}  // namespace

JNIEXPORT jstring JNICALL Java_com_ovisto_varntest_Harness_evalLua(JNIEnv* env, jclass, jstring code) {
    return env->NewStringUTF(evaluate(text(env, code)).c_str());
}

// evalLua, counting the local references the chunk leaves in this native
// frame (read back with localReferencesLeft).
JNIEXPORT jstring JNICALL Java_com_ovisto_varntest_Harness_evalLuaCountingLocalReferences(JNIEnv* env, jclass,
                                                                                         jstring code) {
    const std::string chunk = text(env, code);
    std::string out;
    gLocalReferencesLeft = varn_test::countLocalReferencesLeft(env, [&] { out = evaluate(chunk); });
    return env->NewStringUTF(out.c_str());
}

JNIEXPORT jlong JNICALL Java_com_ovisto_varntest_Harness_localReferencesLeft(JNIEnv*, jclass) {
    return gLocalReferencesLeft;
}

JNIEXPORT jstring JNICALL Java_com_ovisto_varntest_Harness_takeLog(JNIEnv* env, jclass) {
    std::string out;
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        out.swap(gLog);
    }
    return env->NewStringUTF(out.c_str());
}

JNIEXPORT void JNICALL Java_com_ovisto_varntest_Harness_loadUrlOnCurrentWebView(JNIEnv* env, jclass, jstring url) {
    varn::PluginWebView* view = varn::WebView::currentWebView();
    if (!view) return;
    if (!url) {
        view->loadUrl(nullptr);
        return;
    }
    const std::string u = text(env, url);
    view->loadUrl(u.c_str());
}

JNIEXPORT jstring JNICALL Java_com_ovisto_varntest_Harness_variableFromWorkerThread(JNIEnv* env, jclass,
                                                                                   jstring name) {
    const std::string n = text(env, name);
    std::string value;
    std::thread worker([&] { value = varn::getNativeVariable(n.c_str()); });
    worker.join();
    return env->NewStringUTF(value.c_str());
}

// loadUrl on the current plug-in web view from a new native thread, which
// is not attached to the VM.
JNIEXPORT void JNICALL Java_com_ovisto_varntest_Harness_loadUrlFromWorkerThread(JNIEnv* env, jclass, jstring url) {
    varn::PluginWebView* view = varn::WebView::currentWebView();
    if (!view) return;
    const std::string u = text(env, url);
    std::thread worker([&] { view->loadUrl(u.c_str()); });
    worker.join();
}

// Leaves `count` local references behind in the calling native frame, as a
// faulty wrapper would, among references that are given back (deleted, or
// dropped with a local frame), and counts: localReferencesLeft must tell
// exactly `count`.
JNIEXPORT void JNICALL Java_com_ovisto_varntest_Harness_leaveLocalReferences(JNIEnv* env, jclass, jint count) {
    gLocalReferencesLeft = varn_test::countLocalReferencesLeft(env, [&] {
        for (jint i = 0; i < count; ++i) env->NewStringUTF("left behind");
        jclass cls = env->FindClass("java/lang/Object");
        env->DeleteLocalRef(cls);
        if (env->PushLocalFrame(4) == JNI_OK) {
            env->NewStringUTF("dropped with the frame");
            env->PopLocalFrame(nullptr);
        }
        jstring deleted = env->NewStringUTF("deleted");
        env->DeleteLocalRef(deleted);
    });
}

JNIEXPORT jboolean JNICALL Java_com_ovisto_varntest_Harness_hasCurrentWebView(JNIEnv*, jclass) {
    return varn::WebView::currentWebView() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_ovisto_varntest_Harness_useHeadlessGL(JNIEnv*, jclass, jint width,
                                                                          jint height) {
    std::string error;
    gGLView = engine::GLView::createHeadless(width, height, &error);
    if (!gGLView) {
        engine::log("no headless GL: %s", error.c_str());
        return JNI_FALSE;
    }
    engine::Director::getInstance()->setRenderer(gGLView->renderer());
    varn::hostServices().glView = [] { return static_cast<engine::View*>(gGLView); };
    return JNI_TRUE;
}

JNIEXPORT jboolean JNICALL Java_com_ovisto_varntest_Harness_recreateGLContext(JNIEnv*, jclass) {
    std::string error;
    if (gGLView && gGLView->recreateContext(&error)) return JNI_TRUE;
    engine::log("cannot re-create the GL context: %s", error.c_str());
    return JNI_FALSE;
}

JNIEXPORT jlong JNICALL Java_com_ovisto_varntest_Harness_centrePixel(JNIEnv*, jclass) {
    std::vector<uint8_t> pixels;
    if (!gGLView || !gGLView->readFramePixels(&pixels)) return -1;
    const int w = gGLView->context()->width(), h = gGLView->context()->height();
    const uint8_t* p = &pixels[(static_cast<size_t>(h / 2) * w + w / 2) * 4];
    return (jlong(p[0]) << 24) | (jlong(p[1]) << 16) | (jlong(p[2]) << 8) | jlong(p[3]);
}

JNIEXPORT jlong JNICALL Java_com_ovisto_varntest_Harness_totalFrames(JNIEnv*, jclass) {
    return static_cast<jlong>(engine::Director::getInstance()->getTotalFrames());
}

JNIEXPORT void JNICALL Java_com_ovisto_varntest_Harness_focusTextField(JNIEnv*, jclass) {
    engine::textinput::attach(&gTextField);
}

JNIEXPORT jbyteArray JNICALL Java_com_ovisto_varntest_Harness_takeTypedBytes(JNIEnv* env, jclass) {
    std::string out;
    out.swap(gTextField.typed);
    jbyteArray bytes = env->NewByteArray(static_cast<jsize>(out.size()));
    if (bytes) env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(out.size()), reinterpret_cast<const jbyte*>(out.data()));
    return bytes;
}

JNIEXPORT void JNICALL Java_com_ovisto_varntest_Harness_shutdown(JNIEnv*, jclass) {
    engine::textinput::detach(&gTextField);
    varn::Singleton<varn::World>::Instance()->shutdown();
    engine::setLogSink(nullptr);
}

}  // extern "C"
