#include "engine/sprites/SpriteFrame.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// SpriteFrame: a rectangle of a texture that a sprite shows.
///   createWithTexture: nil for a nil texture.
void bindSpriteFrame(lua_State* L) {
    Module(L).klass<SpriteFrame>("SpriteFrame").base<Ref>()
        .fn("createWithTexture", [](Texture2D* texture, const Rect& rect) {
            return texture ? SpriteFrame::createWithTexture(texture, rect) : nullptr;
        })
        .fn("getTexture", &SpriteFrame::getTexture)
        .fn("getRect", &SpriteFrame::getRect)
        .fn("setRect", &SpriteFrame::setRect)
        .fn("isRotated", &SpriteFrame::isRotated)
        .fn("getOffset", &SpriteFrame::getOffset)
        .fn("getOriginalSize", &SpriteFrame::getOriginalSize)
        .fn("clone", &SpriteFrame::clone);
}

}  // namespace engine::script
