/*
 * Gives Lua scripts read access to a texture's pixel size, content size and premultiplied-alpha
 * flag, plus two setters for its texture parameters. No constructor is registered here, so this
 * table alone cannot make a texture.
 */
#include "engine/renderer/gl/Texture2D.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Texture2D: an image in GL memory.
void bindTexture2D(lua_State* L) {
    Module(L).klass<Texture2D>("Texture2D").base<Ref>()
        .fn("getPixelsWide", &Texture2D::pixelsWide)
        .fn("getPixelsHigh", &Texture2D::pixelsHigh)
        .fn("getContentSize", &Texture2D::contentSize)
        .fn("hasPremultipliedAlpha", &Texture2D::hasPremultipliedAlpha)
        .fn("setAntiAliasTexParameters", &Texture2D::setAntiAliasTexParameters)
        .fn("setAliasTexParameters", &Texture2D::setAliasTexParameters);
}

}  // namespace engine::script
