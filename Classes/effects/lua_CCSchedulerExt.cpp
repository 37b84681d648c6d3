#include <set>

#include "effects/CCSchedulerExt.h"
#include "engine/actions/ActionManager.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

namespace {

// Clocks created by scripts and not removed yet (one Lua state runs at a time).
std::set<CCSchedulerExt*>& scriptClocks() {
    static std::set<CCSchedulerExt*> clocks;
    return clocks;
}

CCSchedulerExt* createForScript() {
    CCSchedulerExt* clock = CCSchedulerExt::create();
    scriptClocks().insert(clock);
    return clock;
}

// Only a clock the script created and has not removed yet: a second remove
// would release a reference the script no longer holds.
void removeForScript(CCSchedulerExt* clock) {
    if (clock && scriptClocks().erase(clock) == 1) CCSchedulerExt::remove(clock);
}

int removeLeftClocks(lua_State*) {
    std::set<CCSchedulerExt*> left;
    left.swap(scriptClocks());
    for (CCSchedulerExt* clock : left) CCSchedulerExt::remove(clock);
    return 0;
}

const char kOwnerKey[] = "varn.CCSchedulerExt.owner";

// A value in the state's registry whose collector, run when the state
// closes, removes the clocks left behind.
void installOwner(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kOwnerKey);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (present) return;
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, &removeLeftClocks);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kOwnerKey);
}

}  // namespace

/// CCSchedulerExt: a per-node clock. A clock a script creates is ended by
/// CCSchedulerExt:remove (a second remove does nothing); one still alive when its Lua state
/// closes (a script reload, the shutdown) is removed then, so none outlives its state.
///   onCallUpdate: refuses a call from inside its own tick ("the clock is already ticking").
void bindSchedulerExt(engine::script::Module& m) {
    installOwner(m.state());
    m.klass<CCSchedulerExt>("CCSchedulerExt").base<engine::Scheduler>()
        .fn("create", &createForScript)
        .fn("remove", &removeForScript)
        .method("onCallUpdate", [](CCSchedulerExt* self, float dt) -> engine::script::Refusal {
            if (self->isTicking()) return {"the clock is already ticking (called from its own tick)"};
            self->onCallUpdate(dt);
            return {};
        })
        .fn("getActionManager", &CCSchedulerExt::getActionManager);
}

}  // namespace varn
