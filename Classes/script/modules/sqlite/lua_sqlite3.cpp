// "lsqlite3": the module table, its constants and the database object.
#include "script/modules/lua_sqlite3.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/base/Settings.h"
#include "engine/script/PushedCall.h"
#include "script/modules/sqlite/LuaSqlite.h"

namespace lsqlite {

// Builds the "sqlite3" module table and its database objects: opening, closing, running SQL
// directly and preparing statements; several helpers of the shared header are defined here too. A
// connection's state sits in its Db userdata and in a callback table in the Lua registry, whose
// "error" field holds the pending error of a callback. db_exec and prepare follow one order: clear
// that field, enter a CallScope, call SQLite, leave the scope, then push results or raise. The
// methods of statements, callbacks and backups are registered from luaopen_lsqlite3.
const char* const kDbType = "sqlite3.db";
const char* const kStmtType = "sqlite3.stmt";
const char* const kBackupType = "sqlite3.backup";
const char* const kContextType = "sqlite3.context";

namespace {

// The lsqlite3 interface this module implements.
const char* const kModuleVersion = "0.9.5";

// Settings switch for db:load_extension: native code loaded by a script is
// off unless the application turns it on.
const char* const kExtensionSetting = "sqlite_load_extension";

// Open connections of this Lua state by connection pointer (weak values), so
// that open_ptr can hand back the object that owns a pointer from get_ptr.
const char* const kOpenDatabasesKey = "sqlite3.open_databases";

void pushOpenDatabases(lua_State* L) { lua_getfield(L, LUA_REGISTRYINDEX, kOpenDatabasesKey); }

// The first entry has no prev, so removing it moves the list head instead. db is cleared at the
// end, so a second call, such as the collector's after a close, leaves the list alone.
void unlinkFromDb(Stmt* s) {
    if (s->db) {
        if (s->prev) s->prev->next = s->next;
        else s->db->statements = s->next;
        if (s->next) s->next->prev = s->prev;
    }
    s->prev = s->next = nullptr;
    s->db = nullptr;
}

// Finishes what depends on the connection, then closes it. A connection
// SQLite still refuses to close (it should not happen once statements and
// backups are gone) is handed to close_v2, which closes it when it can.
int closeDb(lua_State* L, Db* db) {
    if (!db->handle) return SQLITE_MISUSE;
    CallScope scope(db, L);  // aggregates' final steps may run while finalizing
    while (db->backups) finishBackup(db->backups);
    while (db->statements) finalizeStmt(db->statements);
    // Kept in a local because it is still needed as the key of the open-databases table once
    // db->handle is cleared.
    sqlite3* handle = db->handle;
    int rc = sqlite3_close(handle);
    if (rc != SQLITE_OK) sqlite3_close_v2(handle);
    db->handle = nullptr;
    // The scope ends here because the Lua calls below can raise.
    scope.leave();
    pushOpenDatabases(L);
    if (lua_istable(L, -1)) {
        // Without this, open_ptr would go on accepting the old pointer for as long as the closed
        // userdata is referenced somewhere.
        lua_pushlightuserdata(L, handle);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    // Released last: callbacks that run while the statements are finalized can still reach the
    // table through pushCallbackTable.
    if (db->callbacks != LUA_NOREF) {
        luaL_unref(L, LUA_REGISTRYINDEX, db->callbacks);  // every hook function goes with it
        db->callbacks = LUA_NOREF;
    }
    return rc;
}

// nil, error code, error message: the failure form of open and prepare.
int pushFailure(lua_State* L, int rc, const char* message) {
    lua_pushnil(L);
    lua_pushinteger(L, rc);
    lua_pushstring(L, message ? message : sqlite3_errstr(rc));
    return 3;
}

// ---- module functions --------------------------------------------------------

int openWith(lua_State* L, const char* filename, int flags) {
    Db* db = static_cast<Db*>(lua_newuserdata(L, sizeof(Db)));
    *db = Db{nullptr, nullptr, 0, LUA_NOREF, nullptr, nullptr};
    // The fields are filled in before the metatable is set, since __gc may run on the userdata
    // from then on. The connection is opened after that, so a Lua error further down still leaves
    // it to the collector to close.
    luaL_getmetatable(L, kDbType);
    lua_setmetatable(L, -2);
    int rc = sqlite3_open_v2(filename, &db->handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        lua_pushnil(L);
        lua_pushinteger(L, rc);
        // The message belongs to the connection, so Lua copies it before the close below.
        lua_pushstring(L, db->handle ? sqlite3_errmsg(db->handle) : sqlite3_errstr(rc));
        if (db->handle) sqlite3_close(db->handle);
        db->handle = nullptr;
        return 3;
    }
    lua_newtable(L);
    // luaL_ref pops the new table and returns its registry key. A failed open returns earlier and
    // keeps LUA_NOREF, the value closeDb tests for.
    db->callbacks = luaL_ref(L, LUA_REGISTRYINDEX);
    // The hook gets the address of the userdata. Lua does not move userdata, and __gc closes the
    // connection before the memory is freed, so the address outlives the hook.
    sqlite3_commit_hook(db->handle, commitHook, db);
    pushOpenDatabases(L);
    lua_pushlightuserdata(L, db->handle);
    // Index -3 is the database, below the table and the pointer. The table's values are weak, so
    // the entry does not keep an abandoned database alive.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 1;
}

int l_open(lua_State* L) {
    const char* filename = luaL_checkstring(L, 1);
    // A given value replaces the default, it is not added to it. The default is 2 | 4 = 6; with
    // OPEN_READONLY (1) alone, a missing file makes open fail instead of being created.
    int flags = static_cast<int>(luaL_optinteger(L, 2, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    return openWith(L, filename, flags);
}

int l_open_memory(lua_State* L) { return openWith(L, ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); }

// Only pointers that name an open database of this Lua state are accepted:
// any other address would be a dangling or forged connection.
int l_open_ptr(lua_State* L) {
    luaL_checktype(L, 1, LUA_TLIGHTUSERDATA);
    pushOpenDatabases(L);
    lua_pushvalue(L, 1);
    // The result is the same userdata that opened the connection, not a second owner, so closing
    // it through either reference closes it for both.
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) return luaL_argerror(L, 1, "not an open database of this Lua state");
    return 1;
}

int l_complete(lua_State* L) {
    lua_pushboolean(L, sqlite3_complete(luaL_checkstring(L, 1)));
    return 1;
}

int l_version(lua_State* L) {
    lua_pushstring(L, sqlite3_libversion());
    return 1;
}

int l_lversion(lua_State* L) {
    lua_pushstring(L, kModuleVersion);
    return 1;
}

// temp_directory(): the current folder for temporary files (or nil);
// temp_directory(path or nil): sets it and returns the previous one.
int l_temp_directory(lua_State* L) {
    // The previous value is pushed first and counts in lua_gettop: a call without arguments has 1
    // and just reads, while temp_directory(nil) has 2 and clears the folder.
    if (sqlite3_temp_directory) lua_pushstring(L, sqlite3_temp_directory);
    else lua_pushnil(L);
    if (lua_gettop(L) >= 2) {
        // The argument is checked before the old string is freed, so a wrong type raises with the
        // variable intact. SQLite requires this string to come from its own allocator, hence
        // sqlite3_mprintf. The variable belongs to the whole process, not to one connection.
        const char* path = lua_isnil(L, 1) ? nullptr : luaL_checkstring(L, 1);
        sqlite3_free(sqlite3_temp_directory);
        sqlite3_temp_directory = path ? sqlite3_mprintf("%s", path) : nullptr;
    }
    return 1;
}

// ---- database ------------------------------------------------------------------

int db_close(lua_State* L) {
    Db* db = toDb(L, 1);
    // active is above zero when a Lua callback run by SQLite calls close. Closing then would
    // finalize the very statement that is executing.
    if (db->active > 0) return luaL_error(L, "cannot close a database from inside one of its own calls");
    lua_pushinteger(L, closeDb(L, db));
    return 1;
}

int db_gc(lua_State* L) {
    Db* db = toDb(L, 1);
    if (db->handle) closeDb(L, db);
    return 0;
}

int db_isopen(lua_State* L) {
    lua_pushboolean(L, toDb(L, 1)->handle != nullptr);
    return 1;
}

// close_vm(temponly): finalizes the statements not yet finalized; with
// temponly, only those the row iterators made.
int db_close_vm(lua_State* L) {
    Db* db = checkDb(L, 1);
    bool temporaryOnly = lua_toboolean(L, 2) != 0;
    if (db->active > 0) return luaL_error(L, "cannot finalize statements from inside a call of the same database");
    CallScope scope(db, L);
    // next is read first because finalizeStmt clears the links. With iterator statements A and C
    // around a prepared B, temponly finalizes A and C and leaves B in the list.
    for (Stmt* s = db->statements; s;) {
        Stmt* next = s->next;
        if (!temporaryOnly || s->temporary) finalizeStmt(s);
        s = next;
    }
    scope.leave();
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

// Database methods that return one integer of the open connection.
template <int (*query)(sqlite3*)>
int db_integer(lua_State* L) {
    lua_pushinteger(L, query(checkDb(L, 1)->handle));
    return 1;
}

int db_errmsg(lua_State* L) {
    pushErrorMessage(L, checkDb(L, 1));
    return 1;
}

int db_last_insert_rowid(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(sqlite3_last_insert_rowid(checkDb(L, 1)->handle)));
    return 1;
}

int db_busy_timeout(lua_State* L) {
    Db* db = checkDb(L, 1);
    int ms = static_cast<int>(luaL_checkinteger(L, 2));
    // A timeout replaces a Lua busy handler inside SQLite; drop its function too.
    pushCallbackTable(L, db);
    lua_pushnil(L);
    lua_setfield(L, -2, "busy");
    lua_pop(L, 1);
    lua_pushinteger(L, sqlite3_busy_timeout(db->handle, ms));
    return 1;
}

int db_interrupt(lua_State* L) {
    sqlite3_interrupt(checkDb(L, 1)->handle);
    return 0;
}

int db_get_ptr(lua_State* L) {
    // The pointer owns nothing. l_open_ptr turns it back into this object for as long as the
    // database is open.
    lua_pushlightuserdata(L, checkDb(L, 1)->handle);
    return 1;
}

int db_filename(lua_State* L) {
    Db* db = checkDb(L, 1);
    // Without an argument this names the file of the main database. A name that is not attached
    // gives null, hence nil.
    const char* name = sqlite3_db_filename(db->handle, luaL_optstring(L, 2, "main"));
    if (name) lua_pushstring(L, name);
    else lua_pushnil(L);
    return 1;
}

// load_extension(name [, entry]): true, or false and the reason.
// load_extension(): turns the SQL function load_extension() off again.
int db_load_extension(lua_State* L) {
    Db* db = checkDb(L, 1);
    if (lua_isnoneornil(L, 2)) {
        sqlite3_db_config(db->handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        lua_pushboolean(L, 1);
        return 1;
    }
    const char* file = luaL_checkstring(L, 2);
    const char* entry = luaL_optstring(L, 3, nullptr);
    // Tested before the connection is switched, so a refused call changes nothing on it. A setting
    // that is absent counts as off, and the refusal is returned as false and a reason, not raised.
    if (!engine::Settings::instance().getBool(kExtensionSetting, false)) {
        lua_pushboolean(L, 0);
        lua_pushfstring(L, "loading SQLite extensions is turned off (setting %s)", kExtensionSetting);
        return 2;
    }
    sqlite3_db_config(db->handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    char* error = nullptr;
    CallScope scope(db, L);
    int rc = sqlite3_load_extension(db->handle, file, entry, &error);
    scope.leave();
    lua_pushboolean(L, rc == SQLITE_OK);
    if (rc == SQLITE_OK) return 1;
    lua_pushstring(L, error ? error : sqlite3_errstr(rc));
    // Lua has its own copy of the text by now. SQLite allocated the original, so sqlite3_free must
    // release it; it accepts null when there was no message.
    sqlite3_free(error);
    return 2;
}

// State shared with the exec callback, which runs inside sqlite3_exec.
struct ExecContext {
    lua_State* L;
    int callback;  // stack index of the Lua function
    int udata;     // stack index of the user value
    bool failed;   // the callback raised an error; its message is on the stack
};

int execRow(void* p, int columns, char** values, char** names) {
    ExecContext* ctx = static_cast<ExecContext*>(p);
    lua_State* L = ctx->L;
    if (!lua_checkstack(L, 8)) return 1;
    // The row is pushed inside the protected call: a collection it sets off
    // may run a script's __gc, whose error must not unwind through SQLite.
    lua_pushvalue(L, ctx->callback);
    lua_pushvalue(L, ctx->udata);
    const int rc = engine::script::pcallPushed(L, 1, [&](lua_State* S) {
        lua_pushvalue(S, 1);  // the callback and the user value, carried
        lua_pushvalue(S, 2);
        lua_pushinteger(S, columns);
        lua_createtable(S, columns, 0);
        for (int i = 0; i < columns; ++i) {
            if (values[i]) lua_pushstring(S, values[i]);
            else lua_pushnil(S);
            lua_rawseti(S, -2, i + 1);
        }
        lua_createtable(S, columns, 0);
        for (int i = 0; i < columns; ++i) {
            lua_pushstring(S, names[i]);
            lua_rawseti(S, -2, i + 1);
        }
        return 4;  // the user value, the count and the two rows
    }, 2);
    if (rc != 0) {
        ctx->failed = true;  // the message stays on the stack
        return 1;
    }
    // A non-zero number aborts the statement, as with sqlite3_exec itself.
    int abort = lua_isnumber(L, -1) ? lua_tointeger(L, -1) != 0 : 0;
    lua_pop(L, 1);
    return abort;
}

int db_exec(lua_State* L) {
    Db* db = checkDb(L, 1);
    const char* sql = luaL_checkstring(L, 2);
    bool withCallback = !lua_isnoneornil(L, 3);
    if (withCallback) luaL_checktype(L, 3, LUA_TFUNCTION);
    // Indexes 3 and 4 exist from here on, with nil for what was not passed. execRow uses them as
    // absolute positions while it pushes above them.
    lua_settop(L, 4);
    // An error left by an earlier call would make resultAfterCallbacks report this one as failed.
    clearCallbackError(L, db);
    ExecContext ctx{L, 3, 4, false};
    CallScope scope(db, L);
    int rc = sqlite3_exec(db->handle, sql, withCallback ? execRow : nullptr, &ctx, nullptr);
    scope.leave();
    // execRow left the function's error value on top, and it is raised unchanged. Errors of other
    // callbacks show in the returned code instead.
    if (ctx.failed) return lua_error(L);
    lua_pushinteger(L, resultAfterCallbacks(L, db, rc));
    return 1;
}

// ---- statements made by the database -------------------------------------------------

Stmt* newStmt(lua_State* L, int dbIndex, Db* db, sqlite3_stmt* handle) {
    Stmt* s = static_cast<Stmt*>(lua_newuserdata(L, sizeof(Stmt)));
    *s = Stmt{handle, db, nullptr, db->statements, false, false};
    if (db->statements) db->statements->prev = s;
    db->statements = s;
    luaL_getmetatable(L, kStmtType);
    lua_setmetatable(L, -2);
    // Keep the database userdata alive for as long as the statement lives.
    lua_createtable(L, 1, 0);
    lua_pushvalue(L, dbIndex);
    lua_rawseti(L, -2, 1);
    lua_setfenv(L, -2);
    return s;
}

// Prepares one statement; on failure returns null with the error pushed as
// nil, code, message (three values).
Stmt* prepare(lua_State* L, int dbIndex, Db* db, const char* sql, size_t len) {
    sqlite3_stmt* handle = nullptr;
    clearCallbackError(L, db);
    CallScope scope(db, L);
    // No tail pointer is passed, so text after the first statement is ignored: "SELECT 1; SELECT
    // 2" prepares SELECT 1.
    int rc = sqlite3_prepare_v2(db->handle, sql, static_cast<int>(len), &handle, nullptr);
    scope.leave();
    if (rc != SQLITE_OK) {
        pushFailure(L, rc, sqlite3_errmsg(db->handle));
        return nullptr;
    }
    if (!handle) {  // only white space or comments
        pushFailure(L, SQLITE_MISUSE, "no SQL statement");
        return nullptr;
    }
    return newStmt(L, dbIndex, db, handle);
}

int db_prepare(lua_State* L) {
    Db* db = checkDb(L, 1);
    size_t len;
    const char* sql = luaL_checklstring(L, 2, &len);
    return prepare(L, 1, db, sql, len) ? 1 : 3;
}

// db:rows, db:nrows, db:urows: the statement's own iterator over a statement
// that the loop owns (finalized at its end).
template <RowShape shape>
int db_rows(lua_State* L) {
    Db* db = checkDb(L, 1);
    size_t len;
    const char* sql = luaL_checklstring(L, 2, &len);
    Stmt* s = prepare(L, 1, db, sql, len);
    if (!s) return luaL_error(L, "%s", lua_tostring(L, -1));
    // Lets close_vm(true) find the statement of a loop left by break, which would otherwise stay
    // open until collected.
    s->temporary = true;
    pushRowIterator(L, lua_gettop(L), shape, true);
    return 1;
}

int db_tostring(lua_State* L) {
    lua_pushfstring(L, "sqlite database (%s)", toDb(L, 1)->handle ? "open" : "closed");
    return 1;
}

const luaL_Reg kDbMethods[] = {
    {"close", db_close},
    {"close_vm", db_close_vm},
    {"isopen", db_isopen},
    {"exec", db_exec},
    {"execute", db_exec},
    {"prepare", db_prepare},
    {"nrows", db_rows<RowShape::Named>},
    {"rows", db_rows<RowShape::Array>},
    {"urows", db_rows<RowShape::Unpacked>},
    {"changes", db_integer<sqlite3_changes>},
    {"total_changes", db_integer<sqlite3_total_changes>},
    {"last_insert_rowid", db_last_insert_rowid},
    {"errcode", db_integer<sqlite3_errcode>},
    {"error_code", db_integer<sqlite3_errcode>},
    {"errmsg", db_errmsg},
    {"error_message", db_errmsg},
    {"busy_timeout", db_busy_timeout},
    {"interrupt", db_interrupt},
    {"get_ptr", db_get_ptr},
    {"db_filename", db_filename},
    {"load_extension", db_load_extension},
    {"__gc", db_gc},
    {"__tostring", db_tostring},
    {nullptr, nullptr},
};

const luaL_Reg kModuleFunctions[] = {
    {"open", l_open},
    {"open_memory", l_open_memory},
    {"open_ptr", l_open_ptr},
    {"backup_init", backupInit},
    {"complete", l_complete},
    {"version", l_version},
    {"lversion", l_lversion},
    {"temp_directory", l_temp_directory},
    {nullptr, nullptr},
};

struct NamedCode {
    const char* name;
    int code;
};

// Result codes, the action codes that hooks receive, and the open flags.
const NamedCode kConstants[] = {
    {"OK", SQLITE_OK},
    {"ERROR", SQLITE_ERROR},
    {"INTERNAL", SQLITE_INTERNAL},
    {"PERM", SQLITE_PERM},
    {"ABORT", SQLITE_ABORT},
    {"BUSY", SQLITE_BUSY},
    {"LOCKED", SQLITE_LOCKED},
    {"NOMEM", SQLITE_NOMEM},
    {"READONLY", SQLITE_READONLY},
    {"INTERRUPT", SQLITE_INTERRUPT},
    {"IOERR", SQLITE_IOERR},
    {"CORRUPT", SQLITE_CORRUPT},
    {"NOTFOUND", SQLITE_NOTFOUND},
    {"FULL", SQLITE_FULL},
    {"CANTOPEN", SQLITE_CANTOPEN},
    {"PROTOCOL", SQLITE_PROTOCOL},
    {"EMPTY", SQLITE_EMPTY},
    {"SCHEMA", SQLITE_SCHEMA},
    {"TOOBIG", SQLITE_TOOBIG},
    {"CONSTRAINT", SQLITE_CONSTRAINT},
    {"MISMATCH", SQLITE_MISMATCH},
    {"MISUSE", SQLITE_MISUSE},
    {"NOLFS", SQLITE_NOLFS},
    {"AUTH", SQLITE_AUTH},
    {"FORMAT", SQLITE_FORMAT},
    {"RANGE", SQLITE_RANGE},
    {"NOTADB", SQLITE_NOTADB},
    {"ROW", SQLITE_ROW},
    {"DONE", SQLITE_DONE},

    {"CREATE_INDEX", SQLITE_CREATE_INDEX},
    {"CREATE_TABLE", SQLITE_CREATE_TABLE},
    {"CREATE_TEMP_INDEX", SQLITE_CREATE_TEMP_INDEX},
    {"CREATE_TEMP_TABLE", SQLITE_CREATE_TEMP_TABLE},
    {"CREATE_TEMP_TRIGGER", SQLITE_CREATE_TEMP_TRIGGER},
    {"CREATE_TEMP_VIEW", SQLITE_CREATE_TEMP_VIEW},
    {"CREATE_TRIGGER", SQLITE_CREATE_TRIGGER},
    {"CREATE_VIEW", SQLITE_CREATE_VIEW},
    {"DELETE", SQLITE_DELETE},
    {"DROP_INDEX", SQLITE_DROP_INDEX},
    {"DROP_TABLE", SQLITE_DROP_TABLE},
    {"DROP_TEMP_INDEX", SQLITE_DROP_TEMP_INDEX},
    {"DROP_TEMP_TABLE", SQLITE_DROP_TEMP_TABLE},
    {"DROP_TEMP_TRIGGER", SQLITE_DROP_TEMP_TRIGGER},
    {"DROP_TEMP_VIEW", SQLITE_DROP_TEMP_VIEW},
    {"DROP_TRIGGER", SQLITE_DROP_TRIGGER},
    {"DROP_VIEW", SQLITE_DROP_VIEW},
    {"INSERT", SQLITE_INSERT},
    {"PRAGMA", SQLITE_PRAGMA},
    {"READ", SQLITE_READ},
    {"SELECT", SQLITE_SELECT},
    {"TRANSACTION", SQLITE_TRANSACTION},
    {"UPDATE", SQLITE_UPDATE},
    {"ATTACH", SQLITE_ATTACH},
    {"DETACH", SQLITE_DETACH},
    {"ALTER_TABLE", SQLITE_ALTER_TABLE},
    {"REINDEX", SQLITE_REINDEX},
    {"ANALYZE", SQLITE_ANALYZE},
    {"CREATE_VTABLE", SQLITE_CREATE_VTABLE},
    {"DROP_VTABLE", SQLITE_DROP_VTABLE},
    {"FUNCTION", SQLITE_FUNCTION},
    {"SAVEPOINT", SQLITE_SAVEPOINT},

    {"OPEN_READONLY", SQLITE_OPEN_READONLY},
    {"OPEN_READWRITE", SQLITE_OPEN_READWRITE},
    {"OPEN_CREATE", SQLITE_OPEN_CREATE},
    {"OPEN_URI", SQLITE_OPEN_URI},
    {"OPEN_MEMORY", SQLITE_OPEN_MEMORY},
    {"OPEN_NOMUTEX", SQLITE_OPEN_NOMUTEX},
    {"OPEN_FULLMUTEX", SQLITE_OPEN_FULLMUTEX},
    {"OPEN_SHAREDCACHE", SQLITE_OPEN_SHAREDCACHE},
    {"OPEN_PRIVATECACHE", SQLITE_OPEN_PRIVATECACHE},
};

}  // namespace

// ---- shared helpers ---------------------------------------------------------------

Db* toDb(lua_State* L, int idx) { return static_cast<Db*>(luaL_checkudata(L, idx, kDbType)); }

Db* checkDb(lua_State* L, int idx) {
    Db* db = toDb(L, idx);
    if (!db->handle) luaL_argerror(L, idx, "attempt to use closed sqlite database");
    return db;
}

Stmt* toStmt(lua_State* L, int idx) { return static_cast<Stmt*>(luaL_checkudata(L, idx, kStmtType)); }

Stmt* checkStmt(lua_State* L, int idx) {
    Stmt* s = toStmt(L, idx);
    if (!s->handle) luaL_argerror(L, idx, "attempt to use closed sqlite statement");
    return s;
}

void finalizeStmt(Stmt* s) {
    if (s->handle) {
        sqlite3_finalize(s->handle);
        s->handle = nullptr;
    }
    unlinkFromDb(s);
}

void pushCallbackTable(lua_State* L, Db* db) {
    if (db->callbacks == LUA_NOREF) lua_newtable(L);  // closed: a throw-away table
    else lua_rawgeti(L, LUA_REGISTRYINDEX, db->callbacks);
}

// The stack goes from message, table to table, message so that lua_setfield can take the message;
// both are gone at the end.
void recordCallbackError(lua_State* L, Db* db) {
    pushCallbackTable(L, db);
    lua_insert(L, -2);
    lua_setfield(L, -2, "error");
    lua_pop(L, 1);
}

void clearCallbackError(lua_State* L, Db* db) {
    pushCallbackTable(L, db);
    lua_pushnil(L);
    lua_setfield(L, -2, "error");
    lua_pop(L, 1);
}

bool callbackFailed(lua_State* L, Db* db) {
    pushCallbackTable(L, db);
    lua_getfield(L, -1, "error");
    bool failed = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return failed;
}

// SQLITE_ROW (100) with a pending callback error becomes SQLITE_ERROR (1), while a failure such as
// SQLITE_CONSTRAINT (19) passes through with its more exact code.
int resultAfterCallbacks(lua_State* L, Db* db, int rc) {
    if ((rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) && callbackFailed(L, db)) return SQLITE_ERROR;
    return rc;
}

void pushErrorMessage(lua_State* L, Db* db) {
    pushCallbackTable(L, db);
    lua_getfield(L, -1, "error");
    // Drops the table from under the error value, so one value is left whichever branch follows.
    lua_remove(L, -2);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_pushstring(L, sqlite3_errmsg(db->handle));
}

void pushSqliteValue(lua_State* L, sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER: lua_pushnumber(L, static_cast<lua_Number>(sqlite3_value_int64(value))); break;
        case SQLITE_FLOAT: lua_pushnumber(L, sqlite3_value_double(value)); break;
        case SQLITE_TEXT:
            lua_pushlstring(L, reinterpret_cast<const char*>(sqlite3_value_text(value)),
                            static_cast<size_t>(sqlite3_value_bytes(value)));
            break;
        case SQLITE_BLOB: {
            const void* blob = sqlite3_value_blob(value);
            lua_pushlstring(L, static_cast<const char*>(blob), static_cast<size_t>(sqlite3_value_bytes(value)));
            break;
        }
        default: lua_pushnil(L); break;
    }
}

// The limit is 2^53: 3.0 passes, while 2.5, 1e300 and NaN do not, the last because it does not
// equal itself.
bool isExactInteger(lua_Number v) { return std::floor(v) == v && std::fabs(v) <= 9007199254740992.0; }

void newMetatable(lua_State* L, const char* type, const luaL_Reg* methods) {
    luaL_newmetatable(L, type);
    luaL_register(L, nullptr, methods);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

}  // namespace lsqlite

extern "C" int luaopen_lsqlite3(lua_State* L) {
    using namespace lsqlite;
    newMetatable(L, kDbType, kDbMethods);
    // The callback methods join the same metatable as kDbMethods, so scripts call both kinds on
    // the database object.
    luaL_getmetatable(L, kDbType);
    luaL_register(L, nullptr, kCallbackDbMethods);
    lua_pop(L, 1);
    registerStatementMethods(L);
    registerCallbackMethods(L);
    registerBackupMethods(L);

    // Opening the module again in the same Lua state keeps the existing table, so databases
    // already open stay known to open_ptr.
    lua_getfield(L, LUA_REGISTRYINDEX, kOpenDatabasesKey);
    if (lua_isnil(L, -1)) {
        lua_newtable(L);
        lua_createtable(L, 0, 1);
        lua_pushliteral(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_setfield(L, LUA_REGISTRYINDEX, kOpenDatabasesKey);
    }
    lua_pop(L, 1);

    luaL_register(L, "sqlite3", kModuleFunctions);
    for (const NamedCode& c : kConstants) {
        lua_pushinteger(L, c.code);
        lua_setfield(L, -2, c.name);
    }
    return 1;
}
