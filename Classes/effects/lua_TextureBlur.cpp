#include "effects/SpriteBlur.h"
#include "engine/renderer/gl/Texture2D.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// TextureBlur: blurs a texture once, in two passes through render textures; the result is
/// an ordinary sprite.
///   create: (texture, range [, step = 1]).
void bindTextureBlur(engine::script::Module& m) {
    m.klass<TextureBlur>("TextureBlur")
        .fn("create", [](engine::Texture2D* texture, int range, std::optional<int> step) {
            return TextureBlur::create(texture, range, step.value_or(1));
        });
}

}  // namespace varn
