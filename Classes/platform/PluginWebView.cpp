/*
 * Pairs each native wrapper with one Java object and carries calls both ways. Outgoing calls pass
 * through callJava, which finds the environment and method id, runs a small lambda that makes the
 * typed call, and clears exceptions. For incoming messages, create hands the wrapper's address to
 * Java, which sends it back with each message; fromJavaHandle checks it against the set of live
 * wrappers before handleCalledFromJS passes the text to the shared receiver.
 */
#include "platform/PluginWebView.h"

#include <mutex>
#include <set>

#ifdef __ANDROID__
#include <android/log.h>
#endif

#include "engine/base/Log.h"
#include "engine/platform/JniHelper.h"

namespace varn {

const char* const PluginWebView::kJavaClass = "com/ovisto/webview/WebViewPlugin";

namespace {

// Not owned, and nothing here resets it on destruction, so a receiver has to be unset before it
// dies.
PluginWebViewDelegate* gReceiver = nullptr;

// Addresses of the wrappers alive now: a page message names its wrapper by
// address, and one that is not here is never touched.
std::mutex gLiveMutex;
std::set<const PluginWebView*>& liveWrappers() {
    static std::set<const PluginWebView*> live;
    return live;
}

// The web view's own messages: the Android log's debug priority under the
// tag "WebViewJni" on the device, the engine's log elsewhere.
void webViewLog(const char* message) {
#ifdef __ANDROID__
    __android_log_print(ANDROID_LOG_DEBUG, "WebViewJni", "%s", message);
#else
    engine::log("%s", message);
#endif
}

}  // namespace

PluginWebView::PluginWebView(jobject javaView) : javaView_(javaView) {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    liveWrappers().insert(this);
}

PluginWebView::~PluginWebView() {
    {
        // The address leaves the set before the Java reference goes, so a late message finds no
        // wrapper. The inner scope frees the lock before the JNI call.
        std::lock_guard<std::mutex> lock(gLiveMutex);
        liveWrappers().erase(this);
    }
    if (javaView_) {
        if (JNIEnv* env = engine::JniHelper::getEnv()) env->DeleteGlobalRef(javaView_);
    }
}

PluginWebView* PluginWebView::create() {
    engine::JniMethodInfo t;
    if (!engine::JniHelper::getMethodInfo(t, kJavaClass, "<init>", "()V")) return nullptr;
    jobject local = t.env->NewObject(t.classID, t.methodID);
    // A throwing constructor yields a null local; its exception is cleared first because the code
    // goes on to use JNI.
    engine::JniHelper::clearException(t.env, "WebViewPlugin.<init>");
    t.env->DeleteLocalRef(t.classID);
    if (!local) return nullptr;
    jobject global = t.env->NewGlobalRef(local);
    t.env->DeleteLocalRef(local);
    if (!global) return nullptr;

    auto* view = new PluginWebView(global);
    // Going through intptr_t fits a 32-bit or 64-bit pointer into the 64-bit jlong; fromJavaHandle
    // reverses the same steps.
    const jlong handle = static_cast<jlong>(reinterpret_cast<intptr_t>(view));
    view->callJava("setJavascriptIf", "(J)V",
                   [handle](JNIEnv* env, jobject object, jmethodID id) { env->CallVoidMethod(object, id, handle); });
    view->autorelease();
    // The autorelease will give up the reference from new; this one is the caller's to release.
    view->retain();
    return view;
}

template <class Call>
void PluginWebView::callJava(const char* method, const char* signature, Call call) {
    if (!javaView_) return;
    JavaVM* vm = engine::JniHelper::getJavaVM();
    if (!vm) return;
    JNIEnv* env = nullptr;
    // GetEnv fails on an unattached thread, so such a call is logged and dropped here. On an
    // attached thread the attach below just returns the same environment.
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK || !env) {
        webViewLog("Failed to get the environment using GetEnv()");
        return;
    }
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK || !env) {
        webViewLog("Failed to get the environment using AttachCurrentThread()");
        return;
    }
    jclass cls = env->GetObjectClass(javaView_);
    jmethodID id = cls ? env->GetMethodID(cls, method, signature) : nullptr;
    if (!id) {
        // A failed GetMethodID leaves an exception pending, which would upset later JNI calls.
        engine::JniHelper::clearException(env, nullptr);
        engine::log("Failed to get method id of %s", method);
        if (cls) env->DeleteLocalRef(cls);
        return;
    }
    call(env, javaView_, id);
    engine::JniHelper::clearException(env, method);
    env->DeleteLocalRef(cls);
}

namespace {
// A string-argument call: the Java string is made, passed and deleted.
auto withString(const char* text) {
    // Captures the pointer, not the text: callJava runs the lambda before it returns, while the
    // caller's string still exists.
    return [text](JNIEnv* env, jobject object, jmethodID id) {
        jstring arg = engine::JniHelper::newStringUTF(env, text);
        env->CallVoidMethod(object, id, arg);
        if (arg) env->DeleteLocalRef(arg);
    };
}
}  // namespace

void PluginWebView::loadUrl(const char* url) { callJava("loadURL", "(Ljava/lang/String;)V", withString(url)); }

void PluginWebView::evaluateJS(const char* script) {
    callJava("evaluateJS", "(Ljava/lang/String;)V", withString(script));
}

void PluginWebView::setVisibility(bool visible) {
    callJava("setVisibility", "(Z)V", [visible](JNIEnv* env, jobject object, jmethodID id) {
        env->CallVoidMethod(object, id, static_cast<jboolean>(visible ? JNI_TRUE : JNI_FALSE));
    });
}

void PluginWebView::setRect(int x, int y, int width, int height) {
    callJava("setMargins", "(IIII)V", [=](JNIEnv* env, jobject object, jmethodID id) {
        // CallVoidMethod is variadic and does not convert to the Java types, so the arguments must
        // match the four ints of the signature.
        env->CallVoidMethod(object, id, static_cast<jint>(x), static_cast<jint>(y), static_cast<jint>(width),
                            static_cast<jint>(height));
    });
}

// Reaches only the Java side: javaView_ stays set and the wrapper stays live until its last
// reference is released.
void PluginWebView::destroy() {
    callJava("destroy", "()V", [](JNIEnv* env, jobject object, jmethodID id) { env->CallVoidMethod(object, id); });
}

void PluginWebView::handleCalledFromJS(const char* message) {
    if (!gReceiver) return;
    gReceiver->callbackFromJS(this, engine::String::create(message ? message : ""));
}

void PluginWebView::setPageMessageReceiver(PluginWebViewDelegate* receiver) { gReceiver = receiver; }
PluginWebViewDelegate* PluginWebView::pageMessageReceiver() { return gReceiver; }

PluginWebView* PluginWebView::fromJavaHandle(jlong handle) {
    if (handle == 0) return nullptr;
    auto* candidate = reinterpret_cast<PluginWebView*>(static_cast<intptr_t>(handle));
    std::lock_guard<std::mutex> lock(gLiveMutex);
    return liveWrappers().count(candidate) ? candidate : nullptr;
}

}  // namespace varn

extern "C" {

// The plug-in's Java class delivers each page message here, on the thread
// that runs the engine's main loop, with the address it got from
// setJavascriptIf.
__attribute__((visibility("default"))) void Java_com_ovisto_webview_WebViewPlugin_nativeCalledFromJS(
    JNIEnv* env, jobject, jlong handle, jstring message) {
    varn::PluginWebView* view = varn::PluginWebView::fromJavaHandle(handle);
    // A stale handle drops the message before its text is fetched.
    if (!view || !env) return;
    if (!message) {
        view->handleCalledFromJS("");
        return;
    }
    const char* chars = env->GetStringUTFChars(message, nullptr);
    if (!chars) return;
    view->handleCalledFromJS(chars);
    env->ReleaseStringUTFChars(message, chars);
}

}  // extern "C"
