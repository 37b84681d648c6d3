#include "ani/CCAniSprite.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// CCAniSprite: the sprite an animation node draws its frames with; with the global
/// createMySprite. (The sprite texture functions LoadTextureFromFile, ReplaceSpriteTexture
/// and SetSpriteShaderProgram are the binding module's, in script/lua_GameFunctions.cpp.)
void bindCCAniSprite(engine::script::Module& m) {
    m.klass<an::CCAniSprite>("CCAniSprite").base<engine::Sprite>();
    m.fn("createMySprite", &an::createMySprite);
}

}  // namespace varn
