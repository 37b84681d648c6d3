#pragma once
// The base of touchable controls: a layer with a state (enabled, selected,
// highlighted) that turns a touch into control events and hands them to
// the handlers registered for them. A touch counts when it begins inside
// the control's content rectangle while the control is enabled and visible.
//   began inside           → TouchDown (highlighted)
//   moved, still inside    → DragInside;   moved back in → DragEnter (highlighted)
//   moved, still outside   → DragOutside;  moved out     → DragExit  (not highlighted)
//   ended inside / outside → TouchUpInside / TouchUpOutside;  cancelled → TouchCancel
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/Layer.h"

namespace engine {

enum ControlEvent : uint32_t {
    kControlEventTouchDown = 1 << 0,
    kControlEventTouchDragInside = 1 << 1,
    kControlEventTouchDragOutside = 1 << 2,
    kControlEventTouchDragEnter = 1 << 3,
    kControlEventTouchDragExit = 1 << 4,
    kControlEventTouchUpInside = 1 << 5,
    kControlEventTouchUpOutside = 1 << 6,
    kControlEventTouchCancel = 1 << 7,
    kControlEventValueChanged = 1 << 8,
};

enum ControlState : uint32_t {
    kControlStateNormal = 1 << 0,
    kControlStateHighlighted = 1 << 1,
    kControlStateDisabled = 1 << 2,
    kControlStateSelected = 1 << 3,
};

class Control : public Layer {
public:
    using EventHandler = std::function<void(Control* sender, ControlEvent event)>;

    bool init() override;

    // Returns an id for removeHandler (> 0). `events` is a mask of ControlEvent.
    int addHandler(uint32_t events, EventHandler handler);
    void removeHandler(int id);
    void removeAllHandlers() { handlers_.clear(); }
    // Calls the handlers of every event in the mask, in registration order.
    void sendActionsForControlEvents(uint32_t events);

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    virtual void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    // The state that decides the look: disabled, else highlighted, else
    // selected, else normal.
    ControlState getState() const;

    bool isTouchInside(const Touch& touch) const;
    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;

protected:
    Control() = default;
    // A state flag changed: the look follows.
    virtual void needsLayout() {}

private:
    struct Entry { int id; uint32_t events; EventHandler handler; };
    std::vector<Entry> handlers_;
    int nextId_ = 1;
    bool enabled_ = true, selected_ = false, highlighted_ = false;
};

}  // namespace engine
