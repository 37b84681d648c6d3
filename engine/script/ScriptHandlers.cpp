#include "engine/script/ScriptHandlers.h"

#include "engine/script/ScriptState.h"

namespace engine::script {

namespace {

// Never reused, across every state of the process.
int g_lastHandler = 0;

}  // namespace

// Each handler's function sits in its own registry slot, so a call costs one
// table probe and one registry read.

int registerHandler(lua_State* L, int index) {
    if (!lua_isfunction(L, index)) return 0;
    ScriptState* st = scriptState(L);
    if (!st) return 0;
    lua_pushvalue(L, index);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    int id = ++g_lastHandler;
    st->handlerSlots.insert(id, ref);
    ++st->liveHandlers;
    return id;
}

bool pushHandler(lua_State* L, int handler) { return pushHandlerInline(L, handler); }

void releaseHandler(lua_State* L, int handler) {
    if (handler <= 0) return;
    ScriptState* st = scriptState(L);
    int* slot = st ? handlerSlot(st, handler) : nullptr;
    if (!slot) return;
    luaL_unref(L, LUA_REGISTRYINDEX, *slot);
    st->handlerSlots.erase(handler);
    --st->liveHandlers;
}

int copyHandler(lua_State* L, int handler) {
    if (!pushHandler(L, handler)) return 0;
    int id = registerHandler(L, -1);
    lua_pop(L, 1);
    return id;
}

int handlerCount(lua_State* L) {
    ScriptState* st = scriptState(L);
    return st ? static_cast<int>(st->liveHandlers) : 0;
}

}  // namespace engine::script
