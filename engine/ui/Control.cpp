/*
 * Turns a touch on a control into event bits for the registered handlers. The touch methods update
 * the highlighted flag first and send second, so a handler already sees the new state. Each flag
 * setter calls needsLayout, where a subclass refreshes its look. A handler may release the
 * control, so the touch methods read no member after sending.
 */
#include "engine/ui/Control.h"

#include "engine/base/Ref.h"

namespace engine {

bool Control::init() {
    setTouchEnabled(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreAnchorPointForPosition(false);
    return true;
}

int Control::addHandler(uint32_t events, EventHandler handler) {
    // Ids count up and are not reused, so a stale id removes nothing.
    int id = nextId_++;
    handlers_.push_back({id, events, std::move(handler)});
    return id;
}

void Control::removeHandler(int id) {
    for (size_t i = 0; i < handlers_.size(); ++i) {
        if (handlers_[i].id == id) {
            handlers_.erase(handlers_.begin() + std::ptrdiff_t(i));
            return;
        }
    }
}

void Control::sendActionsForControlEvents(uint32_t events) {
    RefPtr<Control> keep(this);  // a handler may drop the control
    // Events go out in bit order, one bit per call: for a mask of TouchDown and ValueChanged the
    // TouchDown handlers run first, and a handler registered for both runs twice.
    for (uint32_t bit = 1; bit && bit <= kControlEventValueChanged; bit <<= 1) {
        if (!(events & bit)) continue;
        // Copies: a handler may add or remove handlers.
        std::vector<Entry> current = handlers_;
        for (const Entry& e : current)
            if ((e.events & bit) && e.handler) e.handler(this, ControlEvent(bit));
    }
}

void Control::setEnabled(bool enabled) {
    enabled_ = enabled;
    needsLayout();
}

void Control::setSelected(bool selected) {
    selected_ = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    needsLayout();
}

ControlState Control::getState() const {
    if (!enabled_) return kControlStateDisabled;
    if (highlighted_) return kControlStateHighlighted;
    if (selected_) return kControlStateSelected;
    return kControlStateNormal;
}

bool Control::isTouchInside(const Touch& touch) const {
    Vec2 p = convertToNodeSpace(touch.location);
    const Size& s = getContentSize();
    return Rect(0, 0, s.width, s.height).containsPoint(p);
}

bool Control::onTouchBegan(const Touch& touch) {
    // A hidden ancestor hides the control too, so the whole parent chain is checked.
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    if (!enabled_ || !isTouchInside(touch)) return false;
    setHighlighted(true);
    sendActionsForControlEvents(kControlEventTouchDown);
    return true;
}

void Control::onTouchMoved(const Touch& touch) {
    if (!enabled_) return;
    bool inside = isTouchInside(touch);
    // The highlighted flag remembers whether the touch was last inside, which tells entering from
    // staying.
    if (inside && !highlighted_) {
        setHighlighted(true);
        sendActionsForControlEvents(kControlEventTouchDragEnter);
    } else if (inside) {
        sendActionsForControlEvents(kControlEventTouchDragInside);
    } else if (highlighted_) {
        setHighlighted(false);
        sendActionsForControlEvents(kControlEventTouchDragExit);
    } else {
        sendActionsForControlEvents(kControlEventTouchDragOutside);
    }
}

void Control::onTouchEnded(const Touch& touch) {
    // Cleared before the enabled check, so a control disabled during the touch does not stay
    // highlighted.
    setHighlighted(false);
    if (!enabled_) return;
    sendActionsForControlEvents(isTouchInside(touch) ? kControlEventTouchUpInside : kControlEventTouchUpOutside);
}

void Control::onTouchCancelled(const Touch&) {
    setHighlighted(false);
    if (enabled_) sendActionsForControlEvents(kControlEventTouchCancel);
}

}  // namespace engine
