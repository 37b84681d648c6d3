/*
 * Drives the one process-wide web view on behalf of script layers. Creating a layer makes a new
 * view current, places it and shows it; later moves, page loads and visibility changes act on
 * whichever view is current, not on the one the called layer made. Layout is kept in design units
 * and converted to pixels each time the view is placed.
 */
#include "platform/WebView.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/View.h"

namespace varn {
namespace {
PluginWebView* pWebView = nullptr;
}

PixelRect designToPixelRect(const engine::Vec2& position, const engine::Size& size, float scaleX, float scaleY,
                            float winHeight) {
    PixelRect r;
    r.x = static_cast<int>(scaleX * position.x);
    // Flips the vertical axis by measuring from the window's top to the rectangle's upper edge.
    // With winHeight 640, height 200, y 100 and scaleY 2 this is (640 - 200 - 100) * 2 = 680.
    r.y = static_cast<int>((winHeight - size.height - position.y) * scaleY);
    r.width = static_cast<int>(scaleX * size.width);
    r.height = static_cast<int>(size.height * scaleY);
    return r;
}

PluginWebView* WebView::currentWebView() { return pWebView; }

WebView* WebView::create(const engine::Vec2& position, const engine::Size& size, int handler) {
    auto* layer = new WebView();
    layer->init(position, size, handler);
    layer->autorelease();
    return layer;
}

bool WebView::init(const engine::Vec2& position, const engine::Size& size, int handler) {
    engine::Layer::init();
    position_ = position;
    size_ = size;
    handler_.set(handler);
    PluginWebView::setPageMessageReceiver(this);
    // The view made before stays alive on the Java side; the library no
    // longer reaches it.
    pWebView = PluginWebView::create();
    // Remembered so that the destructor can tell its own view from a newer layer's.
    created_ = pWebView;
    setRect(position, size);
    setWebViewVisible(true);
    return true;
}

void WebView::setRect(const engine::Vec2& position, const engine::Size& size) {
    position_ = position;
    size_ = size;
    if (!pWebView) return;
    engine::log(" WebView Rect: %f, %f, %f, %f ", position.x, position.y, size.width, size.height);
    engine::Director* director = engine::Director::getInstance();
    engine::View* view = director->getView();
    // The rectangle is already stored by now, but the view is not placed until setRect() runs
    // again.
    if (!view) return;  // not placed before the display is set up
    const PixelRect r =
        designToPixelRect(position, size, view->getScaleX(), view->getScaleY(), director->getWinSize().height);
    pWebView->setRect(r.x, r.y, r.width, r.height);
}

void WebView::setWebViewPosition(const engine::Vec2& position) {
    if (pWebView) setRect(position, size_);
}

void WebView::setWebViewSize(const engine::Size& size) {
    if (pWebView) setRect(position_, size);
}

void WebView::setWebViewVisible(bool visible) {
    if (pWebView) pWebView->setVisibility(visible);
}

void WebView::loadUrl(const char* url) {
    if (pWebView) pWebView->loadUrl(url);
}

void WebView::destroyWebView() {
    if (!pWebView) return;
    PluginWebView* doomed = pWebView;
    // Cleared before the teardown, so code that runs during destroy() finds no current view.
    pWebView = nullptr;
    if (created_ == doomed) created_ = nullptr;
    doomed->destroy();
    doomed->release();
}

void WebView::callbackFromJS(PluginWebView*, engine::String* message) {
    handler_.deliver(message);
}

WebView::~WebView() {
    // Page messages must never reach a layer that is gone; and a layer only
    // takes down the web view it made, not a newer layer's.
    if (PluginWebView::pageMessageReceiver() == this) PluginWebView::setPageMessageReceiver(nullptr);
    if (created_ && created_ == pWebView) destroyWebView();
}

}  // namespace varn
