#include "effects/CCScrollViewExt.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutProxy.h"
#include "engine/layout/LayoutReader.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// CCBProxyExt: the layout proxy whose readers build scroll views as CCScrollViewExt; with
/// the timeline globals.
///   createCCBReader: from then on every reader of the process builds them so.
///   CheckTimeline: (manager, name): false for a nil manager.
///   GetTimelineDuration: (manager, name): 0 for a nil manager.
void bindCCBProxyExt(engine::script::Module& m) {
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
        });
}

}  // namespace varn
