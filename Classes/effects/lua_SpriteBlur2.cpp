#include "effects/SpriteBlur.h"
#include "engine/renderer/gl/Texture2D.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// SpriteBlur2: a sprite drawn through one directional Gaussian pass.
void bindSpriteBlur2(engine::script::Module& m) {
    m.klass<SpriteBlur2>("SpriteBlur2").base<engine::Sprite>()
        .fn("createWithTexture", &SpriteBlur2::createWithTexture);
}

}  // namespace varn
