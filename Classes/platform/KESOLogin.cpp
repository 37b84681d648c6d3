/*
 * Stores placement and handler for scripts and relays page messages to the handler; the static
 * view pointer only switches the two single-value setters on.
 */
#include "platform/KESOLogin.h"


namespace varn {
namespace {
engine::Ref* gLoginView = nullptr;
}

void KESOLogin::setLoginView(engine::Ref* view) { gLoginView = view; }
engine::Ref* KESOLogin::loginView() { return gLoginView; }

KESOLogin* KESOLogin::create(const engine::Vec2& position, const engine::Size& size, int handler) {
    auto* layer = new KESOLogin();
    layer->init(position, size, handler);
    // No retain follows, so the caller must take its own reference to keep the layer.
    layer->autorelease();
    return layer;
}

bool KESOLogin::init(const engine::Vec2& position, const engine::Size& size, int handler) {
    engine::Layer::init();
    position_ = position;
    size_ = size;
    handler_.set(handler);
    return true;
}

void KESOLogin::setRect(const engine::Vec2& position, const engine::Size& size) {
    position_ = position;
    size_ = size;
}

void KESOLogin::setWebViewPosition(const engine::Vec2& position) {
    // Without a view the call changes nothing, whereas setRect itself always stores.
    if (gLoginView) setRect(position, size_);
}

void KESOLogin::setWebViewSize(const engine::Size& size) {
    if (gLoginView) setRect(position_, size);
}

void KESOLogin::callbackFromJS(engine::Ref*, engine::String* message) {
    handler_.deliver(message);
}

}  // namespace varn
