/*
 * Forwards touch and key events to replaceable hooks and gathers running layers in the order they
 * are drawn. Virtual handlers take the event, copy the hook and call it, so a subclass may
 * override a handler or a script may install a hook. The tree walk repeats the split used by
 * Node::visit.
 */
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
    // With the anchor ignored for position, (0, 0) fills the window while scaling and rotation
    // still turn about its centre.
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
    // Without a hook, a cancelled touch reaches the virtual onTouchEnded, so subclasses overriding
    // only that still see the sequence finish.
    if (TouchHook hook = touchHook_) hook(TouchPhase::Cancelled, touch);
    else onTouchEnded(touch);
}

void Layer::onKeypad(KeypadKey key) {
    if (KeypadHook hook = keypadHook_) hook(key);
}

void collectLayersInDrawOrder(Node* node, bool visibleOnly, const std::function<bool(Layer*)>& accept,
                              std::vector<Layer*>& out) {
    if ((visibleOnly && !node->isVisible()) || !node->isRunning()) return;
    // Sorting must come first: the split below expects negative z at the front.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getZOrder() < 0; ++i)
        collectLayersInDrawOrder(children[i], visibleOnly, accept, out);
    if (auto* layer = dynamic_cast<Layer*>(node)) {
        if (accept(layer)) out.push_back(layer);
    }
    for (; i < children.size(); ++i) collectLayersInDrawOrder(children[i], visibleOnly, accept, out);
}

}  // namespace engine
