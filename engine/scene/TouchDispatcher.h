#pragma once
// Hands touches to the layers of a scene. A new touch is offered to the
// running, visible, touch-enabled layers of the tree: higher touch priority
// first, and among equal priorities the layer drawn last (the top-most)
// first. Layers that return true from onTouchBegan claim the touch and get
// its moves and its end; a claiming layer that swallows stops the offer.
// Claiming layers are retained until the touch ends.
#include <map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"

namespace engine {

class TouchDispatcher {
public:
    ~TouchDispatcher() { cancelAll(); }

    // Locations in world coordinates.
    void touchBegan(Node* root, int id, const Vec2& location);
    void touchMoved(int id, const Vec2& location);
    void touchEnded(int id, const Vec2& location);
    void touchCancelled(int id, const Vec2& location);
    // Cancels every touch in progress (scene switches, going to the background).
    void cancelAll();
    size_t activeTouches() const { return active_.size(); }

private:
    struct Active {
        Touch touch;
        std::vector<RefPtr<Layer>> claimers;
    };
    void finish(int id, Vec2 location, bool cancelled);  // by value: it may come from the entry it erases

    std::map<int, Active> active_;
};

}  // namespace engine
