#pragma once
// A native call into Lua whose function and arguments are pushed inside the
// protected call. Pushing a string, a table or a userdata may run a
// collection step, and with it a script's __gc; an error that finalizer
// raises outside a protected call would unwind through the host (or
// through a library's frames, SQLite's say). Here the pushes run in a C
// function called in protected mode, so such an error is just the call's
// error. Only registry reads and a light userdata are pushed outside.
#include <type_traits>

#include <lua.hpp>

namespace engine::script {

// Pushes the function, then its arguments; returns how many arguments, or
// -1 (having pushed nothing) when there is nothing to call.
using CallPusher = int (*)(lua_State* L, void* context);

struct PushedCall {
    CallPusher push;
    void* context;
    int numResults;  // a fixed count (not LUA_MULTRET)
};

// Pushes the C function that makes `call` and its one argument: the caller
// then runs lua_pcall(L, 1, call->numResults, ...) (or pcallBounded). When
// there is nothing to call, the results are nil.
void pushPushedCall(lua_State* L, PushedCall* call);

// pcallBounded of a pushed call with no error function: 0 or a Lua error
// code with the message on the stack, as lua_pcall. The `carried` values
// pushed last before the call (copies made with lua_pushvalue, which does
// not allocate) are taken along: the pusher finds them at 1 … carried.
template <class Push>
int pcallPushed(lua_State* L, int numResults, Push&& push, int carried = 0);

namespace detail {
template <class Push>
int pushThrough(lua_State* L, void* push) {
    return (*static_cast<Push*>(push))(L);
}
int pcallPushedCall(lua_State* L, PushedCall* call, int carried);
}  // namespace detail

template <class Push>
int pcallPushed(lua_State* L, int numResults, Push&& push, int carried) {
    PushedCall call{&detail::pushThrough<std::remove_reference_t<Push>>, &push, numResults};
    return detail::pcallPushedCall(L, &call, carried);
}

}  // namespace engine::script
