#include "engine/draw/ShapeNode.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// ShapeNode: the base of the shape nodes: line colour, width, stipple and fill.
///   setLineStipple: a 16-bit pattern (higher bits are dropped).
void bindShapeNode(lua_State* L) {
    Module(L).klass<ShapeNode>("ShapeNode").base<Node>()
        .fn("setLineColor", &ShapeNode::setLineColor)
        .fn("getLineColor", &ShapeNode::getLineColor)
        .fn("setLineWidth", &ShapeNode::setLineWidth)
        .fn("getLineWidth", &ShapeNode::getLineWidth)
        .method("setLineStipple", [](ShapeNode* self, int pattern) { self->setLineStipple(uint16_t(pattern & 0xFFFF)); })
        .method("getLineStipple", [](ShapeNode* self) { return int(self->getLineStipple()); })
        .fn("setLineStippleFactor", &ShapeNode::setLineStippleFactor)
        .fn("setLineStippleEnabled", &ShapeNode::setLineStippleEnabled)
        .fn("isLineStippleEnabled", &ShapeNode::isLineStippleEnabled)
        .fn("setFill", &ShapeNode::setFill)
        .fn("isFill", &ShapeNode::isFill);
}

}  // namespace engine::script
