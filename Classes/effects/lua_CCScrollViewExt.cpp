// Script surface of CCScrollViewExt, CCBProxyExt and the timeline and
// scroll-view helper functions.
#include "effects/CCScrollViewExt.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutProxy.h"
#include "engine/layout/LayoutReader.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

void bindScrollViewExt(engine::script::Module& m) {
    m.klass<CCScrollViewExt>("CCScrollViewExt").base<engine::ScrollView>()
        .fn("create", [] { return CCScrollViewExt::create(); })
        .fn("create", [](const engine::Size& size, std::optional<engine::Node*> container) {
            return CCScrollViewExt::create(size, container.value_or(nullptr));
        })
        .method("getTouchRect", [](CCScrollViewExt* self) { return self->getTouchRect(); })
        .fn("setTouchRect", &CCScrollViewExt::setTouchRect)
        .fn("isBouncing", &CCScrollViewExt::isBouncing);

    // The proxy's base gets its functions from the layout bindings, which
    // open after this module: declared here so that the base is in place.
    m.klass<engine::LayoutProxy>("LayoutProxy").base<engine::Ref>();
    m.klass<CCBProxyExt>("CCBProxyExt").base<engine::LayoutProxy>()
        .fn("create", &CCBProxyExt::create)
        .fn("createCCBReader", &CCBProxyExt::createCCBReader);

    m.fn("CheckTimeline", [](engine::LayoutAnimationManager* manager, const std::string& name) {
         return manager && manager->hasSequence(name);
     })
        .fn("GetTimelineDuration", [](engine::LayoutAnimationManager* manager, const std::string& name) {
            return manager ? manager->getSequenceDuration(name) : 0.0f;
        })
        .fn("isScrollViewNodeVisible", [](engine::ScrollView* view, engine::Node* node, const engine::Vec2& offset) {
            return isScrollViewNodeVisible(view, node, offset);
        });
}

}  // namespace varn
