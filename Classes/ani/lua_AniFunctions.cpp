// Script surface of the animation sprite: the class CCAniSprite and the
// global createMySprite. (The sprite texture functions LoadTextureFromFile,
// ReplaceSpriteTexture and SetSpriteShaderProgram are the binding module's,
// in script/lua_GameFunctions.cpp.)
#include "ani/CCAniSprite.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

void bindAniFunctions(engine::script::Module& m) {
    m.klass<an::CCAniSprite>("CCAniSprite").base<engine::Sprite>();
    m.fn("createMySprite", &an::createMySprite);
}

}  // namespace varn
