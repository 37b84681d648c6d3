#include "engine/script/NestedCalls.h"

namespace engine::script {

namespace {

char kRefuseKey;  // registry key (its address)

int refuseTooDeep(lua_State* L) {
    return luaL_error(L, "calls into Lua nested deeper than %d (a handler that sets off its own event?)",
                      kMaxNestedCalls);
}

}  // namespace

int g_nestedCalls = 0;

void prepareNestedCallBound(lua_State* L) {
    lua_pushlightuserdata(L, &kRefuseKey);
    lua_pushcfunction(L, &refuseTooDeep);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void refuseNestedCall(lua_State* L, int numArgs) {
    // The function gives way to one that raises: the error takes the path
    // of any other, and the C stack unwinds from here.
    lua_pushlightuserdata(L, &kRefuseKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, &refuseTooDeep);
    }
    lua_replace(L, -(numArgs + 2));
}

}  // namespace engine::script
