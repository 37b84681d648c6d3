#include "engine/textures/TextureCache.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// TextureCache: the loaded textures by path (a plain singleton).
///   addImage: nil when the image does not load.
///   removeTexture: a nil texture is ignored.
void bindTextureCache(lua_State* L) {
    Module(L).klass<TextureCache>("TextureCache")
        .fn("getInstance", [] { return &TextureCache::instance(); })
        .fn("addImage", &TextureCache::addImage)
        .fn("textureForKey", &TextureCache::textureForKey)
        .method("removeTexture", [](TextureCache* self, Texture2D* texture) { if (texture) self->removeTexture(texture); })
        .fn("removeTextureForKey", &TextureCache::removeTextureForKey)
        .fn("removeAllTextures", &TextureCache::removeAllTextures)
        .fn("removeUnusedTextures", &TextureCache::removeUnusedTextures);
}

}  // namespace engine::script
