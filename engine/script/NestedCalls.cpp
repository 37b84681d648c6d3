#include "engine/script/NestedCalls.h"

#include "engine/script/PushedCall.h"

namespace engine::script {

namespace {

char kRefuseKey;      // registry keys (their addresses)
char kPushedCallKey;

int refuseTooDeep(lua_State* L) {
    return luaL_error(L, "calls into Lua nested deeper than %d (a handler that sets off its own event?)",
                      kMaxNestedCalls);
}

int runPushedCall(lua_State* L) {
    auto* call = static_cast<PushedCall*>(lua_touserdata(L, 1));
    lua_remove(L, 1);  // what is left are the carried values
    const int numArgs = call->push(L, call->context);
    if (numArgs < 0) return 0;  // lua_pcall makes the results nil
    lua_call(L, numArgs, call->numResults);
    return call->numResults;
}

}  // namespace

int g_nestedCalls = 0;

void prepareNestedCallBound(lua_State* L) {
    lua_pushlightuserdata(L, &kRefuseKey);
    lua_pushcfunction(L, &refuseTooDeep);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &kPushedCallKey);
    lua_pushcfunction(L, &runPushedCall);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void pushPushedCall(lua_State* L, PushedCall* call) {
    lua_pushlightuserdata(L, &kPushedCallKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {  // a state made without prepareNestedCallBound
        lua_pop(L, 1);
        lua_pushcfunction(L, &runPushedCall);
    }
    lua_pushlightuserdata(L, call);
}

namespace detail {
int pcallPushedCall(lua_State* L, PushedCall* call, int carried) {
    pushPushedCall(L, call);
    if (carried > 0) {
        // [carried..., function, light userdata] → [function, light userdata, carried...]
        lua_insert(L, -(carried + 2));
        lua_insert(L, -(carried + 2));
    }
    return pcallBounded(L, 1 + carried, call->numResults, 0);
}
}  // namespace detail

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
