#include "engine/scene/Layer.h"

#include "engine/director/Director.h"

namespace engine {

Layer* Layer::create() {
    auto* layer = new Layer();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool Layer::init() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

// The hooks are copied before the call: a handler may replace or remove
// itself while it runs.
bool Layer::onTouchBegan(const Touch& touch) {
    TouchHook hook = touchHook_;
    return hook ? hook(TouchPhase::Began, touch) : false;
}

void Layer::onTouchMoved(const Touch& touch) {
    if (TouchHook hook = touchHook_) hook(TouchPhase::Moved, touch);
}

void Layer::onTouchEnded(const Touch& touch) {
    if (TouchHook hook = touchHook_) hook(TouchPhase::Ended, touch);
}

void Layer::onTouchCancelled(const Touch& touch) {
    if (TouchHook hook = touchHook_) hook(TouchPhase::Cancelled, touch);
    else onTouchEnded(touch);
}

void Layer::onKeypad(KeypadKey key) {
    if (KeypadHook hook = keypadHook_) hook(key);
}

}  // namespace engine
