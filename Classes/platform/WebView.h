#pragma once
// A script-facing layer that places the plug-in web view in design
// coordinates and hands the page's messages to a script handler.
//
// There is at most one current plug-in web view, process-wide (pWebView):
// each new WebView makes its own the current one and becomes the receiver
// of page messages.
#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "platform/PageMessageHandler.h"
#include "platform/PluginWebView.h"

namespace varn {

class WebView : public engine::Layer, public PluginWebViewDelegate {
public:
    // An autoreleased WebView, placed and visible (the handler may be 0).
    static WebView* create(const engine::Vec2& position, const engine::Size& size, int handler);
    bool init(const engine::Vec2& position, const engine::Size& size, int handler);

    // Position is the lower-left corner in design units, y upward.
    void setRect(const engine::Vec2& position, const engine::Size& size);
    void setWebViewPosition(const engine::Vec2& position);
    void setWebViewSize(const engine::Size& size);
    engine::Vec2 getWebViewPosition() const { return position_; }
    engine::Size getWebViewSize() const { return size_; }
    void setWebViewVisible(bool visible);
    void loadUrl(const char* url);
    void destroyWebView();

    void callbackFromJS(PluginWebView* view, engine::String* message) override;

    // The current plug-in web view (null when none).
    static PluginWebView* currentWebView();

    ~WebView() override;

private:
    engine::Vec2 position_;
    engine::Size size_;
    PageMessageHandler handler_;
    PluginWebView* created_ = nullptr;  // the view this layer made (not owned)
};

// The pixel rectangle (top-left origin, y downward) of a design-unit
// rectangle whose lower-left corner is `position`, for a GL view with these
// scale factors and a window of height `winHeight` design units. Each value
// is truncated toward zero.
struct PixelRect {
    int x, y, width, height;
};
PixelRect designToPixelRect(const engine::Vec2& position, const engine::Size& size, float scaleX, float scaleY,
                            float winHeight);

}  // namespace varn
