#include "engine/script/ScriptHandlers.h"

#include "engine/script/ScriptState.h"

namespace engine::script {

namespace {
// Never reused, across every state of the process.
int g_lastHandler = 0;
}  // namespace

int registerHandler(lua_State* L, int index) {
    if (!lua_isfunction(L, index)) return 0;
    index = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
    ScriptState* st = scriptState(L);
    if (!st) return 0;
    int id = ++g_lastHandler;
    lua_rawgeti(L, LUA_REGISTRYINDEX, st->handlersRef);
    lua_pushvalue(L, index);
    lua_rawseti(L, -2, id);
    lua_pop(L, 1);
    ++st->handlerCount;
    return id;
}

bool pushHandler(lua_State* L, int handler) {
    if (handler <= 0) return false;
    ScriptState* st = scriptState(L);
    if (!st) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, st->handlersRef);
    lua_rawgeti(L, -1, handler);
    lua_remove(L, -2);
    if (lua_isfunction(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

void releaseHandler(lua_State* L, int handler) {
    if (handler <= 0) return;
    ScriptState* st = scriptState(L);
    if (!st) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, st->handlersRef);
    lua_rawgeti(L, -1, handler);
    bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (present) {
        lua_pushnil(L);
        lua_rawseti(L, -2, handler);
        --st->handlerCount;
    }
    lua_pop(L, 1);
}

int copyHandler(lua_State* L, int handler) {
    if (!pushHandler(L, handler)) return 0;
    int id = registerHandler(L, -1);
    lua_pop(L, 1);
    return id;
}

int handlerCount(lua_State* L) {
    ScriptState* st = scriptState(L);
    return st ? st->handlerCount : 0;
}

}  // namespace engine::script
