#pragma once
// Per-state bookkeeping of the script bridge (internal to engine/script):
// the handler table, the tracked objects and the class tables of one Lua
// state. Made on first use, dropped when the state closes.
#include <unordered_map>
#include <vector>

#include <lua.hpp>

#include "engine/base/Ref.h"

namespace engine::script {

struct ClassInfo;
struct ObjectBox;

struct ScriptState {
    struct Tracked {
        int ref;          // registry reference that keeps the userdata alive
        ObjectBox* box;   // the userdata itself (Lua does not move userdata)
    };

    lua_State* main = nullptr;
    int handlersRef = LUA_NOREF;   // registry: table handler id → function
    int handlerCount = 0;
    std::unordered_map<Ref*, Tracked> tracked;
    std::vector<int> pendingUnrefs;  // refs of destroyed objects, dropped at the next safe point
    std::unordered_map<const ClassInfo*, int> classTables;   // registry refs
    std::unordered_map<const ClassInfo*, int> metatables;    // registry refs
    int genericMetatable = LUA_NOREF;
};

// The state's bookkeeping, made on first use; null while the state closes.
ScriptState* scriptState(lua_State* L);

}  // namespace engine::script
