#include "effects/CCScrollViewExt.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// CCScrollViewExt: a scroll view whose drags are decided by a touch rect of its own (world
/// coordinates; the whole window unless set); with the global
/// isScrollViewNodeVisible(view, node, offset).
void bindCCScrollViewExt(engine::script::Module& m) {
    m.klass<CCScrollViewExt>("CCScrollViewExt").base<engine::ScrollView>()
        .fn("create", [] { return CCScrollViewExt::create(); })
        .fn("create", [](const engine::Size& size, std::optional<engine::Node*> container) {
            return CCScrollViewExt::create(size, container.value_or(nullptr));
        })
        .method("getTouchRect", [](CCScrollViewExt* self) { return self->getTouchRect(); })
        .fn("setTouchRect", &CCScrollViewExt::setTouchRect)
        .fn("isBouncing", &CCScrollViewExt::isBouncing);
    m.fn("isScrollViewNodeVisible", [](engine::ScrollView* view, engine::Node* node, const engine::Vec2& offset) {
        return isScrollViewNodeVisible(view, node, offset);
    });
}

}  // namespace varn
