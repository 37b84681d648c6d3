#pragma once
// A script-facing layer for a web login page, with the interface of
// WebView. This library has no login view behind it: it keeps the
// placement and the handler, and page messages handed to it reach the
// handler as in WebView. A build with a login page supplies the view
// (setLoginView).
#include "engine/base/Geometry.h"
#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "platform/PageMessageHandler.h"

namespace varn {

class CCKESOLoginDelegate {
public:
    virtual ~CCKESOLoginDelegate() = default;
    virtual void callbackFromJS(engine::Ref* view, engine::String* message) = 0;
};

class KESOLogin : public engine::Layer, public CCKESOLoginDelegate {
public:
    static KESOLogin* create(const engine::Vec2& position, const engine::Size& size, int handler);
    bool init(const engine::Vec2& position, const engine::Size& size, int handler);

    void setRect(const engine::Vec2& position, const engine::Size& size);
    // Only while a login view is set.
    void setWebViewPosition(const engine::Vec2& position);
    void setWebViewSize(const engine::Size& size);
    engine::Vec2 getWebViewPosition() const { return position_; }
    engine::Size getWebViewSize() const { return size_; }
    void setWebViewVisible(bool) {}
    void loadUrl(const char*) {}
    void destroyWebView() {}

    void callbackFromJS(engine::Ref* view, engine::String* message) override;

    // The process-wide login view; never set by this library.
    static void setLoginView(engine::Ref* view);
    static engine::Ref* loginView();

private:
    engine::Vec2 position_;
    engine::Size size_;
    PageMessageHandler handler_;
};

}  // namespace varn
