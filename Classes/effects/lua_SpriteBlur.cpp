#include "effects/SpriteBlur.h"
#include "engine/renderer/gl/Texture2D.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// SpriteBlur: a sprite drawn through a one-pass blur; with the screen captures (global
/// functions). create gives nil when the blur shader is missing or broken.
void bindSpriteBlur(engine::script::Module& m) {
    m.klass<SpriteBlur>("SpriteBlur").base<engine::Sprite>()
        .fn("create", &SpriteBlur::create)
        .fn("createWithTexture", &SpriteBlur::createWithTexture)
        .fn("setBlurSize", &SpriteBlur::setBlurSize);
    m.fn("captureScreen", &captureScreen)
        .fn("captureScreen2", &captureScreen2)
        .fn("captureScreenBlur", &captureScreenBlur);
}

}  // namespace varn
