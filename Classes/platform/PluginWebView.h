#pragma once
// The native side of the web-view plug-in: its Java class (in the Java
// shell) owns a platform web view; this wrapper creates the Java object,
// forwards load, evaluate, visibility, placement and destroy calls to it,
// and receives the page's messages through the plug-in's native entry.
//
// All page messages go to one process-wide receiver (null at load). The
// wrapper calls succeed only on a thread already attached to the Java VM
// (the engine's main loop thread).
#include <jni.h>

#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"

namespace varn {

class PluginWebView;

class PluginWebViewDelegate {
public:
    virtual ~PluginWebViewDelegate() = default;
    virtual void callbackFromJS(PluginWebView* view, engine::String* message) {}
};

class PluginWebView : public engine::Ref {
public:
    static const char* const kJavaClass;  // "com/ovisto/webview/WebViewPlugin"

    // The wrapper with one reference held for the caller (it has been
    // autoreleased once and retained once), or null when the Java object
    // cannot be made (no VM, no class).
    static PluginWebView* create();

    // Each forwards to the Java object; null texts are sent as "".
    void loadUrl(const char* url);
    void evaluateJS(const char* script);
    void setVisibility(bool visible);
    void setRect(int x, int y, int width, int height);  // screen pixels, top-left origin
    void destroy();

    // A page message (from the native entry): handed to the receiver, if any.
    void handleCalledFromJS(const char* message);

    static void setPageMessageReceiver(PluginWebViewDelegate* receiver);
    static PluginWebViewDelegate* pageMessageReceiver();
    // The wrapper whose address the Java side passed back, or null when no
    // live wrapper has it (0, a destroyed wrapper, anything else).
    static PluginWebView* fromJavaHandle(jlong handle);

    ~PluginWebView() override;

private:
    explicit PluginWebView(jobject javaView);
    // Steps shared by every instance-method call; `call` makes the call with
    // the environment and the method id.
    template <class Call>
    void callJava(const char* method, const char* signature, Call call);

    jobject javaView_ = nullptr;  // a global reference
};

}  // namespace varn
