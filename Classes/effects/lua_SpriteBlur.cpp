// Script surface of the blur sprites and the screen captures.
#include "effects/SpriteBlur.h"
#include "engine/script/LuaBinding.h"
#include "engine/renderer/gl/Texture2D.h"
#include "script/luaVarn.h"

namespace varn {

void bindSpriteBlur(engine::script::Module& m) {
    m.klass<SpriteBlur>("SpriteBlur").base<engine::Sprite>()
        .fn("create", &SpriteBlur::create)
        .fn("createWithTexture", &SpriteBlur::createWithTexture)
        .fn("setBlurSize", &SpriteBlur::setBlurSize);
    m.klass<SpriteBlur2>("SpriteBlur2").base<engine::Sprite>()
        .fn("createWithTexture", &SpriteBlur2::createWithTexture);
    m.klass<TextureBlur>("TextureBlur")
        .fn("create", [](engine::Texture2D* texture, int range, std::optional<int> step) {
            return TextureBlur::create(texture, range, step.value_or(1));
        });
    m.fn("captureScreen", &captureScreen)
        .fn("captureScreen2", &captureScreen2)
        .fn("captureScreenBlur", &captureScreenBlur);
}

}  // namespace varn
