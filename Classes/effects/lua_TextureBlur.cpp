#include "effects/SpriteBlur.h"
#include "engine/renderer/gl/Texture2D.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// TextureBlur: makes a blurred copy of a texture.
///   create: (texture, range [, step = 1]).
void bindTextureBlur(engine::script::Module& m) {
    m.klass<TextureBlur>("TextureBlur")
        .fn("create", [](engine::Texture2D* texture, int range, std::optional<int> step) {
            return TextureBlur::create(texture, range, step.value_or(1));
        });
}

}  // namespace varn
