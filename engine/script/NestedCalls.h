#pragma once
// Native calls into Lua nested in one another (a handler that sets off its
// own event, whose handler sets it off again ...) each take C stack. They
// are bounded: past kMaxNestedCalls nested calls the call is not made and
// fails as the Lua error "calls into Lua nested deeper than 128", which the
// caller reports as it reports any error of that call. At this depth a
// 1 MB thread stack (an Android GL thread) still has room.
#include <lua.hpp>

namespace engine::script {

constexpr int kMaxNestedCalls = 128;

// Native calls into Lua in progress (main thread: every call into Lua is
// made there).
extern int g_nestedCalls;
inline int nestedCalls() { return g_nestedCalls; }

// Replaces the function below the top `numArgs` values by one that raises
// the error of a call nested too deep.
void refuseNestedCall(lua_State* L, int numArgs);

// lua_pcall, counted against the bound.
inline int pcallBounded(lua_State* L, int numArgs, int numResults, int errorFunction) {
    if (g_nestedCalls >= kMaxNestedCalls) refuseNestedCall(L, numArgs);
    ++g_nestedCalls;
    const int status = lua_pcall(L, numArgs, numResults, errorFunction);
    --g_nestedCalls;
    return status;
}

// Keeps the refusing function (and the one that makes pushed calls,
// PushedCall.h) in the state's registry, so that neither allocates
// (LuaStack calls it for each state).
void prepareNestedCallBound(lua_State* L);

}  // namespace engine::script
