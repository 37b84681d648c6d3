#include "engine/script/NestedCalls.h"

namespace engine::script {

namespace {

char kRefuseKey;  // registry key (its address)
thread_local int t_nestedCalls = 0;

int refuseTooDeep(lua_State* L) {
    return luaL_error(L, "calls into Lua nested deeper than %d (a handler that sets off its own event?)",
                      kMaxNestedCalls);
}

}  // namespace

void prepareNestedCallBound(lua_State* L) {
    lua_pushlightuserdata(L, &kRefuseKey);
    lua_pushcfunction(L, &refuseTooDeep);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int pcallBounded(lua_State* L, int numArgs, int numResults, int errorFunction) {
    if (t_nestedCalls >= kMaxNestedCalls) {
        // The function gives way to one that raises: the error takes the
        // path of any other, and the C stack unwinds from here.
        lua_pushlightuserdata(L, &kRefuseKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_pushcfunction(L, &refuseTooDeep);
        }
        lua_replace(L, -(numArgs + 2));
    }
    ++t_nestedCalls;
    const int status = lua_pcall(L, numArgs, numResults, errorFunction);
    --t_nestedCalls;
    return status;
}

int nestedCalls() { return t_nestedCalls; }

}  // namespace engine::script
