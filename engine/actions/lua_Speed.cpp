#include "engine/actions/Speed.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Speed: runs an inner action at a rate.
///   create: nil for a nil action.
void bindSpeed(lua_State* L) {
    Module(L).klass<Speed>("Speed").base<Action>()
        .fn("create", [](Action* action, float rate) { return action ? Speed::create(action, rate) : nullptr; })
        .fn("getSpeed", &Speed::getSpeed)
        .fn("setSpeed", &Speed::setSpeed)
        .fn("getInnerAction", &Speed::getInnerAction);
}

}  // namespace engine::script
