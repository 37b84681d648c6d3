#include "engine/ui/Scale9Sprite.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Scale9Sprite: a sprite drawn in nine slices, so that its corners keep their size.
///   create: (file [, cap insets]).
void bindScale9Sprite(lua_State* L) {
    Module(L).klass<Scale9Sprite>("Scale9Sprite").base<Node>()
        .fn("create", [](const std::string& file, std::optional<Rect> caps) { return Scale9Sprite::create(file, caps.value_or(Rect())); })
        .fn("createWithSpriteFrameName", [](const std::string& name, std::optional<Rect> caps) {
            return Scale9Sprite::createWithSpriteFrameName(name, caps.value_or(Rect()));
        })
        .fn("setCapInsets", &Scale9Sprite::setCapInsets)
        .fn("getCapInsets", &Scale9Sprite::getCapInsets)
        .fn("setPreferredSize", &Scale9Sprite::setPreferredSize)
        .fn("getPreferredSize", &Scale9Sprite::getPreferredSize)
        .fn("getOriginalSize", &Scale9Sprite::getOriginalSize);
}

}  // namespace engine::script
