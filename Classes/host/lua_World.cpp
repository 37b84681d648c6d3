#include "engine/script/LuaBinding.h"
#include "host/World.h"
#include "script/luaVarn.h"

namespace varn {
namespace {

// Reads the pointer without creating a World, so a script gets whatever mInstance holds at the
// time of the call, and the bound methods act on that object.
World* getWorldInstance() { return World::mInstance; }

}  // namespace

/// World: the host that owns the start-up order.
///   reloadScriptSystem: restarts the Lua runtime on the next tick (the call returns first).
void bindWorld(engine::script::Module& m) {
    m.klass<World>("World")
        .instance(&getWorldInstance)
        .fn("getInstance", &getWorldInstance)
        .fn("reloadScriptSystem", &World::reloadScriptSystem)
        .fn("getAppVersion", &World::getAppVersion)
        .fn("endToLua", &World::endToLua);
}

}  // namespace varn
