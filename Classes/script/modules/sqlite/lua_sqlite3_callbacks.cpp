// "lsqlite3": Lua functions called by SQLite: scalar functions, aggregates,
// collations and the database's hooks (update, commit, rollback, progress,
// trace, busy), and the function context handed to functions.
//
// Every call runs protected. A Lua error becomes an SQLite error of the
// statement that caused it: a function's error is its result error; a
// hook's error is kept as the database's callback error (db:errmsg() and the
// row iterators report it) and stops the statement (interrupt, a vetoed
// commit, a busy handler that gives up).
//
// Function records are owned by SQLite (freed through its destroy callback
// when the function is replaced or the database closes); their Lua values sit
// in the registry until then. Hook functions live in the database's
// callback table, released when the database closes.
#include <cstring>

#include "engine/script/PushedCall.h"
#include "script/modules/sqlite/LuaSqlite.h"

namespace lsqlite {
namespace {

// ---- function records and contexts -------------------------------------------------

struct FunctionRecord {
    Db* db;
    int function;  // scalar function, or the aggregate's step
    int final;     // the aggregate's final function (LUA_NOREF for scalars)
    int userData;
};

// Per-group state of an aggregate, kept by SQLite (zero-filled on first use).
struct AggregateState {
    int dataRef;  // registry reference of the aggregate data, 0 when none
    int steps;
};

struct Context {
    sqlite3_context* context;  // null once the call has returned
    FunctionRecord* record;
    bool aggregate;
};

void unref(lua_State* L, int ref) {
    if (ref != LUA_NOREF && ref != LUA_REFNIL) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void destroyRecord(void* p) {
    FunctionRecord* record = static_cast<FunctionRecord*>(p);
    lua_State* L = record->db->L;
    if (L) {
        unref(L, record->function);
        unref(L, record->final);
        unref(L, record->userData);
    }
    delete record;
}

Context* checkContext(lua_State* L, int idx) {
    Context* c = static_cast<Context*>(luaL_checkudata(L, idx, kContextType));
    if (!c->context) luaL_argerror(L, idx, "function context used after its call returned");
    return c;
}

AggregateState* checkAggregate(lua_State* L, Context* c) {
    if (!c->aggregate) luaL_error(L, "not the context of an aggregate");
    AggregateState* state =
        static_cast<AggregateState*>(sqlite3_aggregate_context(c->context, sizeof(AggregateState)));
    if (!state) luaL_error(L, "out of memory for the aggregate's state");
    return state;
}

// Calls the function at `ref` with a fresh context and the SQL arguments.
// Returns false with the error message set as the function's result error.
bool callWithContext(sqlite3_context* context, int ref, bool aggregate, int argc, sqlite3_value** argv) {
    FunctionRecord* record = static_cast<FunctionRecord*>(sqlite3_user_data(context));
    lua_State* L = record->db->L;
    if (!L) {
        sqlite3_result_error(context, "Lua function called outside a call of its database", -1);
        return false;
    }
    if (!lua_checkstack(L, argc + 3)) {
        sqlite3_result_error_nomem(context);
        return false;
    }
    // Pushed inside the protected call: a collection they set off may run a
    // script's __gc, whose error must not unwind through SQLite.
    Context* c = nullptr;
    int rc = engine::script::pcallPushed(L, 0, [&](lua_State* S) {
        lua_rawgeti(S, LUA_REGISTRYINDEX, ref);
        c = static_cast<Context*>(lua_newuserdata(S, sizeof(Context)));
        *c = Context{context, record, aggregate};
        luaL_getmetatable(S, kContextType);
        lua_setmetatable(S, -2);
        for (int i = 0; i < argc; ++i) pushSqliteValue(S, argv[i]);
        return argc + 1;
    });
    if (c) c->context = nullptr;  // a context kept by the script is dead from now on
    if (rc != 0) {
        size_t len;
        const char* message = lua_tolstring(L, -1, &len);
        if (message) sqlite3_result_error(context, message, static_cast<int>(len));
        else sqlite3_result_error(context, "error in a Lua function", -1);
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void scalarFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    FunctionRecord* record = static_cast<FunctionRecord*>(sqlite3_user_data(context));
    callWithContext(context, record->function, false, argc, argv);
}

void aggregateStep(sqlite3_context* context, int argc, sqlite3_value** argv) {
    FunctionRecord* record = static_cast<FunctionRecord*>(sqlite3_user_data(context));
    auto* state = static_cast<AggregateState*>(sqlite3_aggregate_context(context, sizeof(AggregateState)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    ++state->steps;
    callWithContext(context, record->function, true, argc, argv);
}

void aggregateFinal(sqlite3_context* context) {
    FunctionRecord* record = static_cast<FunctionRecord*>(sqlite3_user_data(context));
    callWithContext(context, record->final, true, 0, nullptr);
    // The state exists only if a step ran (or the final function asked for it).
    auto* state = static_cast<AggregateState*>(sqlite3_aggregate_context(context, 0));
    if (state && state->dataRef && record->db->L) {
        luaL_unref(record->db->L, LUA_REGISTRYINDEX, state->dataRef);
        state->dataRef = 0;
    }
}

// ---- context methods ------------------------------------------------------------------

int ctx_user_data(lua_State* L) {
    Context* c = checkContext(L, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->record->userData);
    return 1;
}

int ctx_aggregate_count(lua_State* L) {
    lua_pushinteger(L, checkAggregate(L, checkContext(L, 1))->steps);
    return 1;
}

int ctx_get_aggregate_data(lua_State* L) {
    AggregateState* state = checkAggregate(L, checkContext(L, 1));
    if (state->dataRef) lua_rawgeti(L, LUA_REGISTRYINDEX, state->dataRef);
    else lua_pushnil(L);
    return 1;
}

int ctx_set_aggregate_data(lua_State* L) {
    AggregateState* state = checkAggregate(L, checkContext(L, 1));
    lua_settop(L, 2);
    if (state->dataRef) luaL_unref(L, LUA_REGISTRYINDEX, state->dataRef);
    state->dataRef = 0;
    if (!lua_isnil(L, 2)) state->dataRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

// context:result(value): the SQL type follows the Lua type.
int ctx_result(lua_State* L) {
    sqlite3_context* context = checkContext(L, 1)->context;
    switch (lua_type(L, 2)) {
        case LUA_TNONE:
        case LUA_TNIL: sqlite3_result_null(context); break;
        case LUA_TBOOLEAN: sqlite3_result_int(context, lua_toboolean(L, 2)); break;
        case LUA_TNUMBER: {
            lua_Number v = lua_tonumber(L, 2);
            if (isExactInteger(v)) sqlite3_result_int64(context, static_cast<sqlite3_int64>(v));
            else sqlite3_result_double(context, v);
            break;
        }
        case LUA_TSTRING: {
            size_t len;
            const char* s = lua_tolstring(L, 2, &len);
            sqlite3_result_text(context, s, static_cast<int>(len), SQLITE_TRANSIENT);
            break;
        }
        default: return luaL_argerror(L, 2, lua_pushfstring(L, "cannot return a %s to SQL", luaL_typename(L, 2)));
    }
    return 0;
}

int ctx_result_null(lua_State* L) {
    sqlite3_result_null(checkContext(L, 1)->context);
    return 0;
}

int ctx_result_number(lua_State* L) {
    sqlite3_context* context = checkContext(L, 1)->context;
    sqlite3_result_double(context, luaL_checknumber(L, 2));
    return 0;
}

int ctx_result_int(lua_State* L) {
    sqlite3_context* context = checkContext(L, 1)->context;
    lua_Number v = luaL_checknumber(L, 2);
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(v));
    return 0;
}

void resultText(sqlite3_context* c, const char* s, int len) { sqlite3_result_text(c, s, len, SQLITE_TRANSIENT); }
void resultBlob(sqlite3_context* c, const char* s, int len) { sqlite3_result_blob(c, s, len, SQLITE_TRANSIENT); }
void resultError(sqlite3_context* c, const char* s, int len) { sqlite3_result_error(c, s, len); }

// context:result_text(s), result_blob(s), result_error(message).
template <void (*set)(sqlite3_context*, const char*, int)>
int ctx_result_string(lua_State* L) {
    sqlite3_context* context = checkContext(L, 1)->context;
    size_t len;
    const char* s = luaL_checklstring(L, 2, &len);
    set(context, s, static_cast<int>(len));
    return 0;
}

int ctx_tostring(lua_State* L) {
    Context* c = static_cast<Context*>(luaL_checkudata(L, 1, kContextType));
    lua_pushfstring(L, "sqlite function context (%s)", c->context ? "in call" : "returned");
    return 1;
}

const luaL_Reg kContextMethods[] = {
    {"user_data", ctx_user_data},
    {"aggregate_count", ctx_aggregate_count},
    {"get_aggregate_data", ctx_get_aggregate_data},
    {"set_aggregate_data", ctx_set_aggregate_data},
    {"result", ctx_result},
    {"result_null", ctx_result_null},
    {"result_number", ctx_result_number},
    {"result_double", ctx_result_number},
    {"result_int", ctx_result_int},
    {"result_text", ctx_result_string<resultText>},
    {"result_blob", ctx_result_string<resultBlob>},
    {"result_error", ctx_result_string<resultError>},
    {"__tostring", ctx_tostring},
    {nullptr, nullptr},
};

// ---- registering functions ----------------------------------------------------------

int refOrNoRef(lua_State* L, int idx) {
    lua_pushvalue(L, idx);
    return luaL_ref(L, LUA_REGISTRYINDEX);  // LUA_REFNIL for nil
}

int createFunction(lua_State* L, bool aggregate) {
    Db* db = checkDb(L, 1);
    const char* name = luaL_checkstring(L, 2);
    int argc = static_cast<int>(luaL_checkinteger(L, 3));
    luaL_checktype(L, 4, LUA_TFUNCTION);
    if (aggregate) luaL_checktype(L, 5, LUA_TFUNCTION);
    const int userDataArg = aggregate ? 6 : 5;
    lua_settop(L, userDataArg);
    auto* record = new FunctionRecord{db, refOrNoRef(L, 4), aggregate ? refOrNoRef(L, 5) : LUA_NOREF,
                                      refOrNoRef(L, userDataArg)};
    CallScope scope(db, L);  // a replaced function's record is destroyed inside
    int rc = sqlite3_create_function_v2(db->handle, name, argc, SQLITE_UTF8, record,
                                        aggregate ? nullptr : scalarFunction, aggregate ? aggregateStep : nullptr,
                                        aggregate ? aggregateFinal : nullptr, destroyRecord);
    scope.leave();
    // On failure SQLite has already destroyed the record.
    lua_pushboolean(L, rc == SQLITE_OK);
    return 1;
}

int db_create_function(lua_State* L) { return createFunction(L, false); }
int db_create_aggregate(lua_State* L) { return createFunction(L, true); }

// ---- collations --------------------------------------------------------------------

struct CollationRecord {
    Db* db;
    int function;
};

void destroyCollation(void* p) {
    auto* record = static_cast<CollationRecord*>(p);
    if (record->db->L) unref(record->db->L, record->function);
    delete record;
}

int compareWithLua(void* p, int lenA, const void* a, int lenB, const void* b) {
    auto* record = static_cast<CollationRecord*>(p);
    Db* db = record->db;
    lua_State* L = db->L;
    if (!L || !lua_checkstack(L, 4)) return 0;
    const int rc = engine::script::pcallPushed(L, 1, [&](lua_State* S) {
        lua_rawgeti(S, LUA_REGISTRYINDEX, record->function);
        lua_pushlstring(S, static_cast<const char*>(a), static_cast<size_t>(lenA));
        lua_pushlstring(S, static_cast<const char*>(b), static_cast<size_t>(lenB));
        return 2;
    });
    if (rc != 0) {
        recordCallbackError(L, db);
        sqlite3_interrupt(db->handle);
        return 0;
    }
    lua_Number order = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int db_create_collation(lua_State* L) {
    Db* db = checkDb(L, 1);
    const char* name = luaL_checkstring(L, 2);
    CollationRecord* record = nullptr;
    if (!lua_isnoneornil(L, 3)) {
        luaL_checktype(L, 3, LUA_TFUNCTION);
        record = new CollationRecord{db, refOrNoRef(L, 3)};
    }
    CallScope scope(db, L);
    int rc = sqlite3_create_collation_v2(db->handle, name, SQLITE_UTF8, record, record ? compareWithLua : nullptr,
                                         record ? destroyCollation : nullptr);
    scope.leave();
    // Nothing on success, as the module has it; a refusal (the collation is
    // in use by a running statement, no memory) is an error.
    if (rc != SQLITE_OK) return luaL_error(L, "create_collation: %s", sqlite3_errmsg(db->handle));
    return 0;
}

// ---- hooks --------------------------------------------------------------------------

// Stores the hook's function and user value (arguments 2 and 3, or the ones
// given) in the database's callback table under `name`; false when removed.
bool storeHook(lua_State* L, Db* db, const char* name, int functionArg) {
    bool set = !lua_isnoneornil(L, functionArg);
    if (set) luaL_checktype(L, functionArg, LUA_TFUNCTION);
    pushCallbackTable(L, db);
    lua_createtable(L, 2, 0);
    lua_pushvalue(L, functionArg);
    lua_rawseti(L, -2, 1);
    lua_pushvalue(L, functionArg + 1);
    lua_rawseti(L, -2, 2);
    if (!set) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    return set;
}

// Pushes the hook's function and user value; false (nothing pushed) when
// the hook is gone.
bool pushHook(lua_State* L, Db* db, const char* name) {
    pushCallbackTable(L, db);
    lua_getfield(L, -1, name);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -2, 2);
    lua_remove(L, -3);
    lua_remove(L, -3);
    return true;
}

enum class HookResult { None, No, Yes, Failed };

// Runs the hook `name` with its user value and the `extra` arguments
// `pushArgs(L)` pushes, all pushed inside the protected call. A Lua error
// is kept as the database's callback error. With `zeroIsNo`, a result of 0
// counts as false (the busy handler's rule). None when the hook is gone or
// no Lua call is running.
template <class PushArgs>
HookResult runHook(Db* db, const char* name, int extra, PushArgs pushArgs, bool zeroIsNo = false) {
    lua_State* L = db->L;
    if (!L || !lua_checkstack(L, extra + 5)) return HookResult::None;
    bool found = false;
    const int rc = engine::script::pcallPushed(L, 1, [&](lua_State* S) {
        if (!pushHook(S, db, name)) return -1;
        found = true;
        pushArgs(S);
        return extra + 1;
    });
    if (rc != 0) {
        recordCallbackError(L, db);
        return HookResult::Failed;
    }
    bool result = lua_toboolean(L, -1) != 0;
    if (zeroIsNo && lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == 0) result = false;
    lua_pop(L, 1);
    if (!found) return HookResult::None;
    return result ? HookResult::Yes : HookResult::No;
}

// An error stops the statement that made the change.
void updateHook(void* p, int op, const char* dbName, const char* table, sqlite3_int64 rowid) {
    Db* db = static_cast<Db*>(p);
    const HookResult r = runHook(db, "update", 4, [&](lua_State* L) {
        lua_pushinteger(L, op);
        lua_pushstring(L, dbName);
        lua_pushstring(L, table);
        lua_pushnumber(L, static_cast<lua_Number>(rowid));
    });
    if (r == HookResult::Failed) sqlite3_interrupt(db->handle);
}

}  // namespace

// A pending callback error, a true result or an error of the script's hook
// turn the COMMIT into a ROLLBACK.
int commitHook(void* p) {
    Db* db = static_cast<Db*>(p);
    if (db->L && callbackFailed(db->L, db)) return 1;
    const HookResult r = runHook(db, "commit", 0, [](lua_State*) {});
    return r == HookResult::Yes || r == HookResult::Failed ? 1 : 0;
}

namespace {

void rollbackHook(void* p) {
    Db* db = static_cast<Db*>(p);
    runHook(db, "rollback", 0, [](lua_State*) {});
}

// A true result (or an error) interrupts the running statement.
int progressHandler(void* p) {
    Db* db = static_cast<Db*>(p);
    const HookResult r = runHook(db, "progress", 0, [](lua_State*) {});
    return r == HookResult::Yes || r == HookResult::Failed ? 1 : 0;
}

// The trace function receives each statement's SQL with its parameters
// filled in as it starts; an error stops that statement.
int traceCallback(unsigned type, void* p, void* statement, void* text) {
    Db* db = static_cast<Db*>(p);
    if (type != SQLITE_TRACE_STMT) return 0;
    const char* sql = static_cast<const char*>(text);
    // Trigger programs report "-- comment" instead of a statement's text.
    char* expanded = nullptr;
    if (sql && std::strncmp(sql, "--", 2) != 0) expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    const char* shown = expanded ? expanded : sql ? sql : "";
    const HookResult r = runHook(db, "trace", 1, [shown](lua_State* L) { lua_pushstring(L, shown); });
    sqlite3_free(expanded);
    if (r == HookResult::Failed) sqlite3_interrupt(db->handle);
    return 0;
}

// Any result but nil, false or 0 retries; those (or an error) give up with
// SQLITE_BUSY.
int busyHandler(void* p, int tries) {
    Db* db = static_cast<Db*>(p);
    return runHook(db, "busy", 1, [tries](lua_State* L) { lua_pushinteger(L, tries); }, true) == HookResult::Yes ? 1
                                                                                                          : 0;
}

int db_update_hook(lua_State* L) {
    Db* db = checkDb(L, 1);
    bool set = storeHook(L, db, "update", 2);
    sqlite3_update_hook(db->handle, set ? updateHook : nullptr, db);
    return 0;
}

int db_commit_hook(lua_State* L) {
    Db* db = checkDb(L, 1);
    storeHook(L, db, "commit", 2);  // the connection's commit hook is always ours
    return 0;
}

int db_rollback_hook(lua_State* L) {
    Db* db = checkDb(L, 1);
    bool set = storeHook(L, db, "rollback", 2);
    sqlite3_rollback_hook(db->handle, set ? rollbackHook : nullptr, db);
    return 0;
}

// progress_handler(n, function [, udata]): every n virtual-machine steps.
int db_progress_handler(lua_State* L) {
    Db* db = checkDb(L, 1);
    int steps = static_cast<int>(luaL_optinteger(L, 2, 0));
    bool set = storeHook(L, db, "progress", 3) && steps > 0;
    sqlite3_progress_handler(db->handle, set ? steps : 0, set ? progressHandler : nullptr, db);
    return 0;
}

int db_trace(lua_State* L) {
    Db* db = checkDb(L, 1);
    bool set = storeHook(L, db, "trace", 2);
    sqlite3_trace_v2(db->handle, set ? SQLITE_TRACE_STMT : 0, set ? traceCallback : nullptr, db);
    return 0;
}

int db_busy_handler(lua_State* L) {
    Db* db = checkDb(L, 1);
    bool set = storeHook(L, db, "busy", 2);
    sqlite3_busy_handler(db->handle, set ? busyHandler : nullptr, db);
    return 0;
}

}  // namespace

const luaL_Reg kCallbackDbMethods[] = {
    {"create_function", db_create_function},
    {"create_aggregate", db_create_aggregate},
    {"create_collation", db_create_collation},
    {"update_hook", db_update_hook},
    {"commit_hook", db_commit_hook},
    {"rollback_hook", db_rollback_hook},
    {"progress_handler", db_progress_handler},
    {"trace", db_trace},
    {"busy_handler", db_busy_handler},
    {nullptr, nullptr},
};

void registerCallbackMethods(lua_State* L) { newMetatable(L, kContextType, kContextMethods); }

}  // namespace lsqlite
