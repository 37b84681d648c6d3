#pragma once
// Per-state bookkeeping of the script bridge (internal to engine/script):
// the handler table, the tracked objects and the class tables of one Lua
// state. Made on first use, dropped when the state closes.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

#include "engine/base/Ref.h"
#include "engine/script/HandlerTable.h"

namespace engine::script {

struct ClassInfo;
struct ObjectBox;

struct ScriptState {
    struct Tracked {
        int ref;          // registry reference that keeps the userdata alive
        ObjectBox* box;   // the userdata itself (Lua does not move userdata)
    };

    // Registry slot of each live handler's function, by id.
    uint64_t id = 0;  // never 0, never reused by a later state
    HandlerTable handlerSlots;
    size_t liveHandlers = 0;
    std::unordered_map<Ref*, Tracked> tracked;
    std::vector<int> pendingUnrefs;  // refs of destroyed objects, dropped at the next safe point
    std::unordered_map<const ClassInfo*, int> classTables;   // registry refs
    std::unordered_map<const ClassInfo*, int> metatables;    // registry refs
    int genericMetatable = LUA_NOREF;
};

// The state's bookkeeping, made on first use; null while the state closes.
ScriptState* scriptStateLookup(lua_State* L);

// One-entry cache of the last look-up (nearly every call comes on one state).
extern lua_State* g_cachedStateL;
extern ScriptState* g_cachedState;

inline ScriptState* scriptState(lua_State* L) {
    return L == g_cachedStateL ? g_cachedState : scriptStateLookup(L);
}

// The registry slot of a live handler of this state, or null.
inline int* handlerSlot(ScriptState* st, int handler) { return st->handlerSlots.find(handler); }

// pushHandler without the call (for the handler-call hot path).
inline bool pushHandlerInline(lua_State* L, int handler) {
    ScriptState* st = handler > 0 ? scriptState(L) : nullptr;
    int* slot = st ? handlerSlot(st, handler) : nullptr;
    if (!slot) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, *slot);
    return true;
}

}  // namespace engine::script
