/*
 * Exposes batch nodes to Lua. Lambdas fill in the default capacity, turn a nil texture into a nil
 * result and convert blend factors both ways; the remaining calls go straight to the C++ methods.
 */
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/renderer/gl/GLProgram.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/renderer/gl/lua_RenderArgs.h"

namespace engine::script {

/// SpriteBatchNode: draws its sprite children, all of one texture, in one batch.
void bindSpriteBatchNode(lua_State* L) {
    Module(L).klass<SpriteBatchNode>("SpriteBatchNode").base<Node>()
        .fn("create", [](const std::string& path, std::optional<size_t> capacity) {
            // The default replaces a capacity that was left out; a given 0 is still a value and is
            // passed on as 0.
            return SpriteBatchNode::create(path, capacity.value_or(SpriteBatchNode::kDefaultCapacity));
        })
        .fn("createWithTexture", [](Texture2D* texture, std::optional<size_t> capacity) {
            // Tested before the call, so createWithTexture is not reached with a null texture.
            return texture ? SpriteBatchNode::createWithTexture(texture,
                                                                capacity.value_or(SpriteBatchNode::kDefaultCapacity))
                           : nullptr;
        })
        .fn("getTexture", &SpriteBatchNode::getTexture)
        .fn("setTexture", &SpriteBatchNode::setTexture)
        .method("setBlendFunc", [](SpriteBatchNode* self, BlendFactor src, BlendFactor dst) {
            // Filled by position: source, then destination, the order in which getBlendFunc
            // returns them.
            self->setBlendFunc(BlendFunc{src.value, dst.value});
        })
        .method("getBlendFunc", [](SpriteBatchNode* self) {
            return std::pair<unsigned, unsigned>(self->getBlendFunc().src, self->getBlendFunc().dst);
        })
        .fn("setShaderProgram", &SpriteBatchNode::setShaderProgram)
        .fn("getShaderProgram", &SpriteBatchNode::getShaderProgram)
        .fn("getCapacity", &SpriteBatchNode::getCapacity)
        .fn("getLastQuadCount", &SpriteBatchNode::getLastQuadCount);
}

}  // namespace engine::script
