// The Java bridge on the desktop (no Java VM): every wrapper is a clean
// no-op, the string ones answer "", and nothing is logged.
#include <gtest/gtest.h>

#include "engine/platform/JniHelper.h"
#include "platform/JavaBridge.h"
#include "platform/PluginWebView.h"
#include "support/TestSupport.h"

// Declared by hand so the test can call the native entry point directly, with null for the
// environment, the object and the message.
extern "C" void Java_com_ovisto_webview_WebViewPlugin_nativeCalledFromJS(JNIEnv*, jobject, jlong, jstring);

TEST(JavaBridgeDesktop, EveryWrapperIsASilentNoOp) {
    ASSERT_EQ(engine::JniHelper::getJavaVM(), nullptr);
    // The capture has to exist before the first wrapper call, or an early log line would be
    // missed.
    varn_test::LogCapture log;
    varn::jsonToJava("{}");
    varn::showLogin();
    varn::showLogout();
    varn::getToken();
    varn::gameNotify("n");
    varn::showToast("");
    varn::openURL("http://127.0.0.1/");
    varn::copyToClipboard("c");
    varn::jsonToJava(nullptr);
    EXPECT_EQ(varn::getNativeVariable("x"), "");
    EXPECT_EQ(varn::getNativeVariable(nullptr), "");
    EXPECT_EQ(varn::getUUID(), "");
    // The streamed front() is evaluated only when the check fails, so it does not run on an empty
    // list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();

    // After a failed lookup both the environment and the class must be null.
    engine::JniMethodInfo info;
    EXPECT_FALSE(engine::JniHelper::getStaticMethodInfo(info, varn::kJniBridgeClass, "getUUID", "()Ljava/lang/String;"));
    EXPECT_EQ(info.env, nullptr);
    EXPECT_EQ(info.classID, nullptr);
    EXPECT_EQ(engine::JniHelper::getEnv(), nullptr);
    EXPECT_EQ(engine::JniHelper::jstring2string(nullptr), "");
}

TEST(JavaBridgeDesktop, NoPluginWebViewWithoutAVm) {
    EXPECT_EQ(varn::PluginWebView::create(), nullptr);
    // Page messages naming no live wrapper never touch memory.
    int notAWrapper = 0;
    Java_com_ovisto_webview_WebViewPlugin_nativeCalledFromJS(nullptr, nullptr, 0, nullptr);
    // The handle is an address carried in a jlong. That of a local int is non-null yet belongs to
    // no wrapper, so a plain null test would not be enough to turn it down.
    Java_com_ovisto_webview_WebViewPlugin_nativeCalledFromJS(
        nullptr, nullptr, static_cast<jlong>(reinterpret_cast<intptr_t>(&notAWrapper)), nullptr);
    EXPECT_EQ(varn::PluginWebView::fromJavaHandle(0), nullptr);
    EXPECT_EQ(varn::PluginWebView::fromJavaHandle(static_cast<jlong>(reinterpret_cast<intptr_t>(&notAWrapper))),
              nullptr);
}
