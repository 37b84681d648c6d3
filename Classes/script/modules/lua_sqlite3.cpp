// SQLite for scripts, in the lsqlite3 style, over the system's SQLite.
//
// Ownership: a database userdata owns its connection and knows every
// statement prepared on it (an intrusive list), so that closing the database
// first finalizes its statements and marks them closed; a statement keeps its
// database userdata alive through its environment table. Using a closed
// database or statement raises a Lua error; nothing touches a freed handle.
//
// Lua errors never cross SQLite's own frames: the exec callback runs in
// protected mode, aborts the statement on error, and the error is raised
// again once sqlite3_exec has returned.
#include "script/modules/lua_sqlite3.h"

#include <cmath>
#include <cstdint>

#include <lua.hpp>
#include <sqlite3.h>

namespace {

// Gives Lua scripts SQLite databases and prepared statements as userdata objects. A script gets a
// database from openWith, then either runs SQL text directly through db_exec or compiles it
// through prepare, binds values, steps and reads columns. A null handle marks a closed object:
// toDb and toStmt accept one, while checkDb and checkStmt raise. The row iterators join stepping
// and reading in a closure for a for loop. Parameters and Lua tables count from 1, but single
// columns are addressed from 0.
const char* const kDbType = "sqlite3.db";
const char* const kStmtType = "sqlite3.stmt";

struct Stmt;

struct Db {
    sqlite3* handle;
    Stmt* statements;  // every open statement prepared on this connection
};

struct Stmt {
    sqlite3_stmt* handle;
    Db* db;
    Stmt* prev;
    Stmt* next;
};

// Takes the statement out of its database's list. With A, B, C linked and B removed, A's next
// becomes C and C's prev becomes A; the first entry has no prev, so the list head moves instead.
// Clearing db at the end makes a second call leave the list alone.
void unlink(Stmt* s) {
    if (s->db) {
        if (s->prev) s->prev->next = s->next;
        else s->db->statements = s->next;
        if (s->next) s->next->prev = s->prev;
    }
    s->prev = s->next = nullptr;
    s->db = nullptr;
}

// Clearing the handle means SQLite releases the statement once, although both closeDb and the
// collector can reach it. Whichever comes second finds a null handle and a null db.
void finalizeStmt(Stmt* s) {
    if (s->handle) {
        sqlite3_finalize(s->handle);
        s->handle = nullptr;
    }
    unlink(s);
}

// Returns SQLITE_MISUSE for a database closed before instead of raising. The loop ends because
// finalizeStmt moves the list head on each time. Statements must go first, since sqlite3_close
// refuses a connection that still has unfinalized ones.
int closeDb(Db* db) {
    if (!db->handle) return SQLITE_MISUSE;
    while (db->statements) finalizeStmt(db->statements);
    int rc = sqlite3_close(db->handle);
    db->handle = nullptr;
    return rc;
}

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

// nil, error code, error message: the failure form of open and prepare.
int pushFailure(lua_State* L, int rc, const char* message) {
    lua_pushnil(L);
    lua_pushinteger(L, rc);
    lua_pushstring(L, message ? message : sqlite3_errstr(rc));
    return 3;
}

// ---- database --------------------------------------------------------------

int openWith(lua_State* L, const char* filename) {
    Db* db = static_cast<Db*>(lua_newuserdata(L, sizeof(Db)));
    // Both fields are set before the metatable is attached, because __gc may run on the userdata
    // from then on and reads them. Opening follows that, so the collector still closes the
    // connection if a later Lua call raises.
    db->handle = nullptr;
    db->statements = nullptr;
    luaL_getmetatable(L, kDbType);
    lua_setmetatable(L, -2);
    int rc = sqlite3_open_v2(filename, &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        lua_pushnil(L);
        lua_pushinteger(L, rc);
        // The detailed message lives in the connection, which SQLite usually hands back even when
        // opening fails, so it is copied to Lua before closeDb releases it.
        lua_pushstring(L, db->handle ? sqlite3_errmsg(db->handle) : sqlite3_errstr(rc));
        closeDb(db);
        return 3;
    }
    return 1;
}

int l_open(lua_State* L) { return openWith(L, luaL_checkstring(L, 1)); }
int l_open_memory(lua_State* L) { return openWith(L, ":memory:"); }

int l_complete(lua_State* L) {
    lua_pushboolean(L, sqlite3_complete(luaL_checkstring(L, 1)));
    return 1;
}

int l_version(lua_State* L) {
    lua_pushstring(L, sqlite3_libversion());
    return 1;
}

int db_close(lua_State* L) {
    Db* db = toDb(L, 1);
    lua_pushinteger(L, closeDb(db));
    return 1;
}

// If the database is collected before its statements, closeDb detaches them here and st_gc later
// finds nothing left to finalize.
int db_gc(lua_State* L) {
    Db* db = toDb(L, 1);
    if (db->handle) closeDb(db);
    return 0;
}

int db_isopen(lua_State* L) {
    lua_pushboolean(L, toDb(L, 1)->handle != nullptr);
    return 1;
}

// Database methods that return one integer of the open connection.
template <int (*query)(sqlite3*)>
int db_integer(lua_State* L) {
    // The SQLite function is a template argument, so each one used in the method table gets a
    // plain C function of its own, without an upvalue.
    lua_pushinteger(L, query(checkDb(L, 1)->handle));
    return 1;
}

int db_errmsg(lua_State* L) {
    lua_pushstring(L, sqlite3_errmsg(checkDb(L, 1)->handle));
    return 1;
}

int db_last_insert_rowid(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(sqlite3_last_insert_rowid(checkDb(L, 1)->handle)));
    return 1;
}

int db_busy_timeout(lua_State* L) {
    Db* db = checkDb(L, 1);
    lua_pushinteger(L, sqlite3_busy_timeout(db->handle, static_cast<int>(luaL_checkinteger(L, 2))));
    return 1;
}

int db_interrupt(lua_State* L) {
    sqlite3_interrupt(checkDb(L, 1)->handle);
    return 0;
}

// State shared with the exec callback, which runs inside sqlite3_exec.
struct ExecContext {
    lua_State* L;
    int callback;  // stack index of the Lua function
    int udata;     // stack index of the user value
    bool failed;   // the callback raised an error; its message is on the stack
};

// SQLite calls this for each result row, and it calls the Lua function with the user value, the
// column count, a table of values and a table of names. sqlite3_exec delivers values as text, so
// the integer 7 arrives as the string "7".
int execRow(void* p, int columns, char** values, char** names) {
    ExecContext* ctx = static_cast<ExecContext*>(p);
    lua_State* L = ctx->L;
    if (!lua_checkstack(L, 5)) return 1;
    lua_pushvalue(L, ctx->callback);
    lua_pushvalue(L, ctx->udata);
    lua_pushinteger(L, columns);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        // A NULL column is a null pointer and leaves a hole in the table, so the column count
        // passed beside it is the reliable width.
        if (values[i]) lua_pushstring(L, values[i]);
        else lua_pushnil(L);
        lua_rawseti(L, -2, i + 1);
    }
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        lua_pushstring(L, names[i]);
        lua_rawseti(L, -2, i + 1);
    }
    if (lua_pcall(L, 4, 1, 0) != 0) {
        ctx->failed = true;  // the message stays on the stack
        return 1;
    }
    // A non-zero number aborts the statement, as with sqlite3_exec itself.
    int abort = lua_isnumber(L, -1) ? lua_tointeger(L, -1) != 0 : 0;
    // lua_isnumber accepts numeric strings too, so returning 1 or "1" stops the query and
    // sqlite3_exec gives SQLITE_ABORT, while nil and true let it go on. Popping the result keeps
    // the stack from growing with the number of rows.
    lua_pop(L, 1);
    return abort;
}

int db_exec(lua_State* L) {
    Db* db = checkDb(L, 1);
    const char* sql = luaL_checkstring(L, 2);
    if (lua_isnoneornil(L, 3)) {
        lua_pushinteger(L, sqlite3_exec(db->handle, sql, nullptr, nullptr, nullptr));
        return 1;
    }
    luaL_checktype(L, 3, LUA_TFUNCTION);
    // Drops extra arguments and pads a missing user value with nil, so indexes 3 and 4 are valid.
    // They are absolute, so they hold while execRow pushes above them.
    lua_settop(L, 4);
    ExecContext ctx{L, 3, 4, false};
    int rc = sqlite3_exec(db->handle, sql, execRow, &ctx, nullptr);
    // execRow left the error value on top of the stack and nothing was pushed since, so lua_error
    // raises that value.
    if (ctx.failed) lua_error(L);
    lua_pushinteger(L, rc);
    return 1;
}

// Leaves the new userdata on top of the stack and the statement at the head of the database's
// list. dbIndex must be absolute, because values are pushed before it is read.
Stmt* newStmt(lua_State* L, int dbIndex, Db* db, sqlite3_stmt* handle) {
    Stmt* s = static_cast<Stmt*>(lua_newuserdata(L, sizeof(Stmt)));
    s->handle = handle;
    s->db = db;
    s->prev = nullptr;
    s->next = db->statements;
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
    // The tail pointer is not requested, so just the first statement of the text is compiled:
    // "SELECT 1; SELECT 2" prepares SELECT 1.
    int rc = sqlite3_prepare_v2(db->handle, sql, static_cast<int>(len), &handle, nullptr);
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

// ---- statement values ------------------------------------------------------

void pushColumn(lua_State* L, sqlite3_stmt* h, int col) {
    switch (sqlite3_column_type(h, col)) {
        case SQLITE_INTEGER: lua_pushnumber(L, static_cast<lua_Number>(sqlite3_column_int64(h, col))); break;
        case SQLITE_FLOAT: lua_pushnumber(L, sqlite3_column_double(h, col)); break;
        case SQLITE_TEXT:
            lua_pushlstring(L, reinterpret_cast<const char*>(sqlite3_column_text(h, col)),
                            static_cast<size_t>(sqlite3_column_bytes(h, col)));
            break;
        case SQLITE_BLOB: {
            const void* blob = sqlite3_column_blob(h, col);
            lua_pushlstring(L, static_cast<const char*>(blob), static_cast<size_t>(sqlite3_column_bytes(h, col)));
            break;
        }
        default: lua_pushnil(L); break;
    }
}

// With three columns, 0 to 2 pass and 3 raises an argument error. get_value(0) reads the same
// column as get_values()[1].
int checkColumn(lua_State* L, Stmt* s, int arg) {
    int col = static_cast<int>(luaL_checkinteger(L, arg));
    luaL_argcheck(L, col >= 0 && col < sqlite3_column_count(s->handle), arg, "column index out of range");
    return col;
}

int st_get_value(lua_State* L) {
    Stmt* s = checkStmt(L, 1);
    pushColumn(L, s->handle, checkColumn(L, s, 2));
    return 1;
}

int st_get_name(lua_State* L) {
    Stmt* s = checkStmt(L, 1);
    lua_pushstring(L, sqlite3_column_name(s->handle, checkColumn(L, s, 2)));
    return 1;
}

int st_get_type(lua_State* L) {
    Stmt* s = checkStmt(L, 1);
    const char* t = sqlite3_column_decltype(s->handle, checkColumn(L, s, 2));
    if (t) lua_pushstring(L, t);
    else lua_pushnil(L);
    return 1;
}

void pushValues(lua_State* L, sqlite3_stmt* h) {
    int n = sqlite3_column_count(h);
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        pushColumn(L, h, i);
        lua_rawseti(L, -2, i + 1);
    }
}

// Two columns with the same name share one key, and the later one wins. A NULL column sets nil, so
// its name is absent from the table.
void pushNamedValues(lua_State* L, sqlite3_stmt* h) {
    int n = sqlite3_column_count(h);
    lua_createtable(L, 0, n);
    for (int i = 0; i < n; ++i) {
        lua_pushstring(L, sqlite3_column_name(h, i));
        pushColumn(L, h, i);
        lua_rawset(L, -3);
    }
}

int pushUnpackedValues(lua_State* L, sqlite3_stmt* h) {
    int n = sqlite3_column_count(h);
    luaL_checkstack(L, n, "too many columns");
    for (int i = 0; i < n; ++i) pushColumn(L, h, i);
    return n;
}

// Statement methods that push one value built from the current row.
template <void (*push)(lua_State*, sqlite3_stmt*)>
int st_row(lua_State* L) {
    push(L, checkStmt(L, 1)->handle);
    return 1;
}

int st_get_uvalues(lua_State* L) { return pushUnpackedValues(L, checkStmt(L, 1)->handle); }

int st_get_names(lua_State* L) {
    sqlite3_stmt* h = checkStmt(L, 1)->handle;
    int n = sqlite3_column_count(h);
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        lua_pushstring(L, sqlite3_column_name(h, i));
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}


// ---- binding ---------------------------------------------------------------

// Binds the Lua value at `idx` to parameter `n`; raises for unbindable types.
int bindValue(lua_State* L, sqlite3_stmt* h, int n, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return sqlite3_bind_null(h, n);
        case LUA_TBOOLEAN: return sqlite3_bind_int(h, n, lua_toboolean(L, idx));
        case LUA_TNUMBER: {
            // Thus 3.0 is bound as the integer 3 and 2.5 as a real. 1e300 is whole too but fails
            // the range test, which also keeps the cast within 64 bits; NaN fails the first test
            // because it does not equal itself.
            lua_Number v = lua_tonumber(L, idx);
            // Whole numbers in the exact range of a double stay integers.
            if (std::floor(v) == v && std::fabs(v) <= 9007199254740992.0)
                return sqlite3_bind_int64(h, n, static_cast<sqlite3_int64>(v));
            return sqlite3_bind_double(h, n, v);
        }
        case LUA_TSTRING: {
            size_t len;
            const char* s = lua_tolstring(L, idx, &len);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since the Lua string may be collected
            // before the statement is stepped.
            return sqlite3_bind_text(h, n, s, static_cast<int>(len), SQLITE_TRANSIENT);
        }
        default:
            return luaL_argerror(L, idx, lua_pushfstring(L, "cannot bind a %s", luaL_typename(L, idx)));
    }
}

int st_bind(lua_State* L) {
    Stmt* s = checkStmt(L, 1);
    int n = static_cast<int>(luaL_checkinteger(L, 2));
    luaL_argcheck(L, n >= 1 && n <= sqlite3_bind_parameter_count(s->handle), 2, "parameter index out of range");
    lua_pushinteger(L, bindValue(L, s->handle, n, 3));
    return 1;
}

int st_bind_blob(lua_State* L) {
    Stmt* s = checkStmt(L, 1);
    int n = static_cast<int>(luaL_checkinteger(L, 2));
    luaL_argcheck(L, n >= 1 && n <= sqlite3_bind_parameter_count(s->handle), 2, "parameter index out of range");
    size_t len;
    const char* blob = luaL_checklstring(L, 3, &len);
    lua_pushinteger(L, sqlite3_bind_blob(s->handle, n, blob, static_cast<int>(len), SQLITE_TRANSIENT));
    return 1;
}

int st_bind_values(lua_State* L) {
    Stmt* s = checkStmt(L, 1);
    // Argument 1 is the statement, so parameter n sits at stack index n + 1. A trailing nil
    // counts: bind_values(5, nil) fills two parameters.
    int count = lua_gettop(L) - 1;
    if (count != sqlite3_bind_parameter_count(s->handle))
        return luaL_error(L, "incorrect number of parameters to bind (%d given, %d to bind)", count,
                          sqlite3_bind_parameter_count(s->handle));
    for (int n = 1; n <= count; ++n) {
        int rc = bindValue(L, s->handle, n, n + 1);
        if (rc != SQLITE_OK) {
            lua_pushinteger(L, rc);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

// Binds named parameters (":name", "@name", "$name") from a table by name
// without the prefix; anonymous parameters take the table's array part.
int st_bind_names(lua_State* L) {
    Stmt* s = checkStmt(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    int count = sqlite3_bind_parameter_count(s->handle);
    // For "VALUES (:a, ?)" parameter 1 takes t.a and parameter 2 takes t[2]: the array index is
    // the parameter's own number, not a count of the anonymous ones. A missing key reads as nil
    // and binds NULL.
    for (int n = 1; n <= count; ++n) {
        const char* name = sqlite3_bind_parameter_name(s->handle, n);
        if (name && (name[0] == ':' || name[0] == '@' || name[0] == '$')) lua_pushstring(L, name + 1);
        else lua_pushinteger(L, n);
        lua_gettable(L, 2);
        int rc = bindValue(L, s->handle, n, -1);
        lua_pop(L, 1);
        if (rc != SQLITE_OK) {
            lua_pushinteger(L, rc);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}


int st_bind_parameter_name(lua_State* L) {
    Stmt* s = checkStmt(L, 1);
    int n = static_cast<int>(luaL_checkinteger(L, 2));
    // The prefix stays in the name, unlike in the keys of st_bind_names. An anonymous parameter or
    // an index out of range gives nil.
    const char* name = sqlite3_bind_parameter_name(s->handle, n);
    if (name) lua_pushstring(L, name);
    else lua_pushnil(L);
    return 1;
}

// ---- execution ---------------------------------------------------------------

// Statement methods that return one integer of the open statement.
template <int (*op)(sqlite3_stmt*)>
int st_integer(lua_State* L) {
    // Failures come back as codes and do not raise: step gives SQLITE_ROW (100) while there is a
    // row to read and SQLITE_DONE (101) at the end.
    lua_pushinteger(L, op(checkStmt(L, 1)->handle));
    return 1;
}

// sqlite3_finalize reports the error of the last step if it failed, and that code is returned.
// toStmt is used instead of checkStmt, so a second call gives SQLITE_OK.
int st_finalize(lua_State* L) {
    Stmt* s = toStmt(L, 1);
    int rc = SQLITE_OK;
    if (s->handle) {
        rc = sqlite3_finalize(s->handle);
        s->handle = nullptr;
    }
    unlink(s);
    lua_pushinteger(L, rc);
    return 1;
}

int st_gc(lua_State* L) {
    finalizeStmt(toStmt(L, 1));
    return 0;
}

int st_isopen(lua_State* L) {
    lua_pushboolean(L, toStmt(L, 1)->handle != nullptr);
    return 1;
}

// Row iterators. Upvalue 1: the statement userdata; upvalue 2: whether the
// iterator owns the statement (made by db:rows and kin: finalize at the end)
// or only borrows it (stmt:rows and kin: reset at the end).
enum class RowShape { Array, Named, Unpacked };

template <RowShape shape>
int rowIterator(lua_State* L) {
    Stmt* s = static_cast<Stmt*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!s->handle) return 0;  // finished, or closed under the loop
    const bool owns = lua_toboolean(L, lua_upvalueindex(2)) != 0;
    int rc = sqlite3_step(s->handle);
    if (rc == SQLITE_ROW) {
        switch (shape) {
            case RowShape::Array: pushValues(L, s->handle); return 1;
            case RowShape::Named: pushNamedValues(L, s->handle); return 1;
            case RowShape::Unpacked: return pushUnpackedValues(L, s->handle);
        }
    }
    const char* message = s->db ? sqlite3_errmsg(s->db->handle) : "";
    if (owns) {
        lua_pushstring(L, message);  // copy before the handle goes
        finalizeStmt(s);
    } else {
        lua_pushstring(L, message);
        sqlite3_reset(s->handle);
    }
    // The statement is already finalized or reset when a failed step raises. At SQLITE_DONE no
    // value is returned, which ends the for loop.
    if (rc != SQLITE_DONE) return lua_error(L);
    return 0;
}

template <RowShape shape>
int db_rows(lua_State* L) {
    Db* db = checkDb(L, 1);
    size_t len;
    const char* sql = luaL_checklstring(L, 2, &len);
    if (!prepare(L, 1, db, sql, len)) return luaL_error(L, "%s", lua_tostring(L, -1));
    // prepare left the statement on top, so it and this flag become upvalues 1 and 2. The closure
    // holds the statement and its environment holds the database, so the loop works even if the
    // script keeps neither.
    lua_pushboolean(L, 1);
    lua_pushcclosure(L, rowIterator<shape>, 2);
    return 1;
}

template <RowShape shape>
int st_rows(lua_State* L) {
    checkStmt(L, 1);
    lua_settop(L, 1);
    lua_pushboolean(L, 0);
    lua_pushcclosure(L, rowIterator<shape>, 2);
    return 1;
}

int st_tostring(lua_State* L) {
    Stmt* s = toStmt(L, 1);
    lua_pushfstring(L, "sqlite statement (%s)", s->handle ? sqlite3_sql(s->handle) : "closed");
    return 1;
}

int db_tostring(lua_State* L) {
    lua_pushfstring(L, "sqlite database (%s)", toDb(L, 1)->handle ? "open" : "closed");
    return 1;
}

const luaL_Reg kDbMethods[] = {
    {"close", db_close},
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
    {"__gc", db_gc},
    {"__tostring", db_tostring},
    {nullptr, nullptr},
};

const luaL_Reg kStmtMethods[] = {
    {"bind", st_bind},
    {"bind_blob", st_bind_blob},
    {"bind_values", st_bind_values},
    {"bind_names", st_bind_names},
    {"bind_parameter_count", st_integer<sqlite3_bind_parameter_count>},
    {"bind_parameter_name", st_bind_parameter_name},
    {"step", st_integer<sqlite3_step>},
    {"reset", st_integer<sqlite3_reset>},
    {"finalize", st_finalize},
    {"isopen", st_isopen},
    {"columns", st_integer<sqlite3_column_count>},
    {"get_value", st_get_value},
    {"get_values", st_row<pushValues>},
    {"get_named_values", st_row<pushNamedValues>},
    {"get_uvalues", st_get_uvalues},
    {"get_name", st_get_name},
    {"get_names", st_get_names},
    {"get_type", st_get_type},
    {"nrows", st_rows<RowShape::Named>},
    {"rows", st_rows<RowShape::Array>},
    {"urows", st_rows<RowShape::Unpacked>},
    {"__gc", st_gc},
    {"__tostring", st_tostring},
    {nullptr, nullptr},
};

const luaL_Reg kModuleFunctions[] = {
    {"open", l_open},
    {"open_memory", l_open_memory},
    {"complete", l_complete},
    {"version", l_version},
    {nullptr, nullptr},
};

struct NamedCode {
    const char* name;
    int code;
};

const NamedCode kResultCodes[] = {
    {"OK", SQLITE_OK},           {"ERROR", SQLITE_ERROR},       {"INTERNAL", SQLITE_INTERNAL},
    {"PERM", SQLITE_PERM},       {"ABORT", SQLITE_ABORT},       {"BUSY", SQLITE_BUSY},
    {"LOCKED", SQLITE_LOCKED},   {"NOMEM", SQLITE_NOMEM},       {"READONLY", SQLITE_READONLY},
    {"INTERRUPT", SQLITE_INTERRUPT}, {"IOERR", SQLITE_IOERR},   {"CORRUPT", SQLITE_CORRUPT},
    {"NOTFOUND", SQLITE_NOTFOUND}, {"FULL", SQLITE_FULL},       {"CANTOPEN", SQLITE_CANTOPEN},
    {"PROTOCOL", SQLITE_PROTOCOL}, {"EMPTY", SQLITE_EMPTY},     {"SCHEMA", SQLITE_SCHEMA},
    {"TOOBIG", SQLITE_TOOBIG},   {"CONSTRAINT", SQLITE_CONSTRAINT}, {"MISMATCH", SQLITE_MISMATCH},
    {"MISUSE", SQLITE_MISUSE},   {"NOLFS", SQLITE_NOLFS},       {"AUTH", SQLITE_AUTH},
    {"FORMAT", SQLITE_FORMAT},   {"RANGE", SQLITE_RANGE},       {"NOTADB", SQLITE_NOTADB},
    {"ROW", SQLITE_ROW},         {"DONE", SQLITE_DONE},
};

// A null name makes luaL_register fill the table on top of the stack. The table is its own
// __index, so db:exec and Lua's own __gc lookup both find their functions in it.
void newMetatable(lua_State* L, const char* type, const luaL_Reg* methods) {
    luaL_newmetatable(L, type);
    luaL_register(L, nullptr, methods);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

}  // namespace

// The metatables are looked up by name when objects are made, so they are registered before a
// script can open anything. The loop adds the codes to the module table, giving sqlite3.OK as 0
// and sqlite3.ROW as 100.
extern "C" int luaopen_lsqlite3(lua_State* L) {
    newMetatable(L, kDbType, kDbMethods);
    newMetatable(L, kStmtType, kStmtMethods);
    luaL_register(L, "sqlite3", kModuleFunctions);
    for (const NamedCode& c : kResultCodes) {
        lua_pushinteger(L, c.code);
        lua_setfield(L, -2, c.name);
    }
    return 1;
}
