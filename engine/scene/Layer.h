#pragma once
// A full-screen node that can receive touches. Touch locations are in world
// (design) coordinates. A layer only receives touches while it is touch
// enabled and running; the TouchDispatcher offers a new touch to
// onTouchBegan and sends the rest of that touch's sequence to the layers
// that returned true.
//
// A layer with the keypad enabled hears the platform's back and menu keys
// while it is running (Director::handleKeypad).
#include <functional>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {

enum class TouchPhase { Began, Moved, Ended, Cancelled };
enum class KeypadKey { Back, Menu };

struct Touch {
    int id = 0;
    Vec2 location;           // world coordinates
    Vec2 previousLocation;   // world coordinates at the previous event
    Vec2 startLocation;      // world coordinates when the touch began
};

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

    void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
    bool isTouchEnabled() const { return touchEnabled_; }
    // Higher priorities are offered a touch first (ties: the later layer in
    // draw order first).
    void setTouchPriority(int priority) { touchPriority_ = priority; }
    int getTouchPriority() const { return touchPriority_; }
    // Whether a touch this layer claimed is withheld from the layers below.
    void setSwallowsTouches(bool swallow) { swallowsTouches_ = swallow; }
    bool isSwallowsTouches() const { return swallowsTouches_; }

    // Return true to claim the touch (and receive its moves and end).
    virtual bool onTouchBegan(const Touch& touch);
    virtual void onTouchMoved(const Touch& touch);
    virtual void onTouchEnded(const Touch& touch);
    virtual void onTouchCancelled(const Touch& touch);

    // One handler for every phase of the touches offered to this layer (the
    // script layers); its answer for Began is onTouchBegan's. Null removes it.
    using TouchHook = std::function<bool(TouchPhase phase, const Touch& touch)>;
    void setTouchHook(TouchHook hook) { touchHook_ = std::move(hook); }
    bool hasTouchHook() const { return static_cast<bool>(touchHook_); }

    void setKeypadEnabled(bool enabled) { keypadEnabled_ = enabled; }
    bool isKeypadEnabled() const { return keypadEnabled_; }
    virtual void onKeypad(KeypadKey key);
    using KeypadHook = std::function<void(KeypadKey key)>;
    void setKeypadHook(KeypadHook hook) { keypadHook_ = std::move(hook); }

protected:
    Layer() = default;

private:
    TouchHook touchHook_;
    KeypadHook keypadHook_;
    bool touchEnabled_ = false;
    bool keypadEnabled_ = false;
    bool swallowsTouches_ = true;
    int touchPriority_ = 0;
};

// The layers of the tree under `node` in draw order (children with a
// negative z first, then the node, then the rest), running ones only, and
// with `visibleOnly` none under a hidden node; `accept` picks among them.
void collectLayersInDrawOrder(Node* node, bool visibleOnly, const std::function<bool(Layer*)>& accept,
                              std::vector<Layer*>& out);

}  // namespace engine
