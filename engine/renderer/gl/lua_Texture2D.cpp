// Script surface of Texture2D and the texture cache (a plain singleton).
#include "engine/renderer/gl/Texture2D.h"
#include "engine/textures/TextureCache.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

void bindTexture(lua_State* L) {
    Module m(L);
    m.klass<Texture2D>("Texture2D").base<Ref>()
        .fn("getPixelsWide", &Texture2D::pixelsWide)
        .fn("getPixelsHigh", &Texture2D::pixelsHigh)
        .fn("getContentSize", &Texture2D::contentSize)
        .fn("hasPremultipliedAlpha", &Texture2D::hasPremultipliedAlpha)
        .fn("setAntiAliasTexParameters", &Texture2D::setAntiAliasTexParameters)
        .fn("setAliasTexParameters", &Texture2D::setAliasTexParameters);
    m.klass<TextureCache>("TextureCache")
        .fn("getInstance", [] { return &TextureCache::instance(); })
        .fn("addImage", &TextureCache::addImage)
        .fn("textureForKey", &TextureCache::textureForKey)
        .method("removeTexture", [](TextureCache* self, Texture2D* texture) { if (texture) self->removeTexture(texture); })
        .fn("removeTextureForKey", &TextureCache::removeTextureForKey)
        .fn("removeAllTextures", &TextureCache::removeAllTextures)
        .fn("removeUnusedTextures", &TextureCache::removeUnusedTextures);
}

}  // namespace engine::script
