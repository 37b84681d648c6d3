#pragma once
// The platform's touch dispatcher: one pointer's touches (a window's mouse,
// a device's first finger) for the running scene's layers. A touch that
// begins is offered to the touch-enabled running layers, highest priority
// first (ties: the layer drawn later first); the layers that claim it get
// its moves and its end; a claiming layer that swallows hides the touch
// from the layers after it. Locations arrive in frame pixels (origin top
// left) and reach the layers in world coordinates.
#include <vector>

#include "engine/base/Ref.h"
#include "engine/renderer/gl/GLContext.h"
#include "engine/scene/Layer.h"

namespace engine {

class TouchDispatcher {
public:
    // Quit events are ignored.
    void handle(const WindowEvent& event);
    bool isTouchActive() const { return active_; }

private:
    std::vector<RefPtr<Layer>> claimed_;  // held until the touch ends
    Touch touch_;
    bool active_ = false;
};

}  // namespace engine
