#include "effects/CCBlade.h"
#include "engine/script/LuaBinding.h"
#include "engine/renderer/gl/Texture2D.h"
#include "script/luaVarn.h"

namespace varn {

/// CCBlade: a swipe trail through the touch positions its owner pushes (made autoreleased,
/// like every node scripts make).
void bindBlade(engine::script::Module& m) {
    m.klass<CCBlade>("CCBlade").base<engine::Node>()
        .fn("create", &CCBlade::create)
        .fn("push", &CCBlade::push)
        .fn("popup", &CCBlade::popup)
        .fn("reset", &CCBlade::reset)
        .fn("dim", &CCBlade::dim)
        .fn("finish", &CCBlade::finish)
        .fn("clear", &CCBlade::clear)
        .fn("set_width", &CCBlade::set_width)
        .fn("setTexture", &CCBlade::setTexture)
        .fn("setAutoDim", &CCBlade::setAutoDim)
        .method("pointCount", [](CCBlade* blade) { return static_cast<int>(blade->getPath().size()); });
}

}  // namespace varn
