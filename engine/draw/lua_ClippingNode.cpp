#include "engine/draw/ClippingNode.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// ClippingNode: a node that draws its children only inside its stencil node.
///   create: ([stencil]).
void bindClippingNode(lua_State* L) {
    Module(L).klass<ClippingNode>("ClippingNode").base<Node>()
        .fn("create", [](std::optional<Node*> stencil) { return ClippingNode::create(stencil.value_or(nullptr)); })
        .fn("setStencil", &ClippingNode::setStencil)
        .fn("getStencil", &ClippingNode::getStencil)
        .fn("setAlphaThreshold", &ClippingNode::setAlphaThreshold)
        .fn("getAlphaThreshold", &ClippingNode::getAlphaThreshold)
        .fn("setInverted", &ClippingNode::setInverted)
        .fn("isInverted", &ClippingNode::isInverted);
}

}  // namespace engine::script
