// Script surface of Layer.
#include "engine/scene/Layer.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/bindings/EngineBindings.h"

namespace engine::script {

// Each entry is a member function of Layer bound directly, with no wrapper between script and
// object. Naming Node as the base ties the class to Node's script class instead of repeating its
// methods here.
void bindLayer(lua_State* L) {
    Module(L).klass<Layer>("Layer").base<Node>()
        .fn("create", &Layer::create)
        .fn("setTouchEnabled", &Layer::setTouchEnabled)
        .fn("isTouchEnabled", &Layer::isTouchEnabled)
        .fn("setTouchPriority", &Layer::setTouchPriority)
        .fn("getTouchPriority", &Layer::getTouchPriority)
        .fn("setSwallowsTouches", &Layer::setSwallowsTouches)
        .fn("isSwallowsTouches", &Layer::isSwallowsTouches);
}

}  // namespace engine::script
