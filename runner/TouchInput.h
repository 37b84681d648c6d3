#pragma once
// Turns the window's mouse into touches for the running scene's layers: a
// press is offered to the touch-enabled running layers, highest priority
// first (ties: the layer drawn later first); the layers that claim it get
// its moves and its end; a claiming layer that swallows hides the touch
// from the layers after it.
#include <vector>

#include "engine/base/Ref.h"
#include "engine/renderer/gl/GLContext.h"
#include "engine/scene/Layer.h"

namespace varn_runner {

class TouchInput {
public:
    void handle(const engine::WindowEvent& event);

private:
    std::vector<engine::RefPtr<engine::Layer>> claimed_;
    engine::Touch touch_;
    bool active_ = false;
};

}  // namespace varn_runner
