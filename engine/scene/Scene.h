#pragma once
// The root of what the director shows. Its content size is the design
// resolution at creation; its anchor is the centre, ignored for position,
// so (0,0) is the bottom-left of the design area.
#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;

protected:
    Scene() = default;
};

}  // namespace engine
