// "lsqlite3": prepared statements (binding, stepping, column values and the
// row iterators). Column indexes are 0-based, parameter indexes 1-based, as
// in SQLite.
#include "script/modules/sqlite/LuaSqlite.h"

namespace lsqlite {
namespace {

// A statement that is stepping now (inside one of its own callbacks) must
// not be finalized, reset, rebound or stepped again.
Stmt* checkIdle(lua_State* L, int idx) {
    Stmt* s = checkStmt(L, idx);
    if (s->running) luaL_error(L, "the statement is running: not from inside its own callbacks");
    return s;
}

// sqlite3_step with the callbacks' thread recorded; clears the last
// callback error first and fails the step when a callback failed.
int step(lua_State* L, Stmt* s) {
    // The last callback error is cleared before stepping so that only failures from this step can
    // reach resultAfterCallbacks. The running flag is raised around sqlite3_step alone, so a
    // callback that calls back into this statement's methods is stopped by checkIdle, and the flag
    // is down again before the result is worked out.
    Db* db = s->db;
    clearCallbackError(L, db);
    CallScope scope(db, L);
    s->running = true;
    int rc = sqlite3_step(s->handle);
    s->running = false;
    scope.leave();
    int result = resultAfterCallbacks(L, db, rc);
    // A result that differs from rc means a callback failure replaced SQLite's own code, for
    // example when a row was ready but a function called for it failed. The reset drops that row.
    if (result != rc) sqlite3_reset(s->handle);  // the row of a failed call is not handed out
    return result;
}

// ---- column values -----------------------------------------------------------

void pushColumn(lua_State* L, sqlite3_stmt* h, int col) {
    // The type is asked for before any value is read, because the sqlite3_column_* readers may
    // convert the stored value and so blur its original type. SQL NULL falls through to the
    // default case and becomes nil.
    switch (sqlite3_column_type(h, col)) {
        // With a double as lua_Number, integers up to 2^53 in magnitude arrive exactly;
        // 9007199254740993 would arrive as 9007199254740992.
        case SQLITE_INTEGER: lua_pushnumber(L, static_cast<lua_Number>(sqlite3_column_int64(h, col))); break;
        case SQLITE_FLOAT: lua_pushnumber(L, sqlite3_column_double(h, col)); break;
        case SQLITE_TEXT:
            lua_pushlstring(L, reinterpret_cast<const char*>(sqlite3_column_text(h, col)),
                            static_cast<size_t>(sqlite3_column_bytes(h, col)));
            break;
        case SQLITE_BLOB: {
            // SQLite gives a null pointer for a zero-length blob. The explicit length of 0 still
            // makes that an empty Lua string, not nil, and also keeps zero bytes inside longer
            // blobs.
            const void* blob = sqlite3_column_blob(h, col);
            lua_pushlstring(L, static_cast<const char*>(blob), static_cast<size_t>(sqlite3_column_bytes(h, col)));
            break;
        }
        default: lua_pushnil(L); break;
    }
}

// Lua copies the name, so the pushed string stays valid after the statement is finalized. The
// signature matches ColumnPusher, so names can go through the same templates as values and
// declared types.
void pushName(lua_State* L, sqlite3_stmt* h, int col) { lua_pushstring(L, sqlite3_column_name(h, col)); }

// The declared type of a result column; nil for an expression.
void pushDeclaredType(lua_State* L, sqlite3_stmt* h, int col) {
    const char* t = sqlite3_column_decltype(h, col);
    if (t) lua_pushstring(L, t);
    else lua_pushnil(L);
}

using ColumnPusher = void (*)(lua_State*, sqlite3_stmt*, int);

// The count comes from the prepared statement, so the check works before the first step. A
// statement with three columns accepts 0, 1 and 2; one without result columns, such as an INSERT,
// accepts no index.
int checkColumn(lua_State* L, Stmt* s, int arg) {
    int col = static_cast<int>(luaL_checkinteger(L, arg));
    luaL_argcheck(L, col >= 0 && col < sqlite3_column_count(s->handle), arg, "column index out of range");
    return col;
}

// stmt:get_value(n), get_name(n), get_type(n).
template <ColumnPusher push>
int st_column(lua_State* L) {
    Stmt* s = checkStmt(L, 1);
    push(L, s->handle, checkColumn(L, s, 2));
    return 1;
}

// A table of every column, indexed from 1.
template <ColumnPusher push>
void pushArray(lua_State* L, sqlite3_stmt* h) {
    int n = sqlite3_column_count(h);
    lua_createtable(L, n, 0);
    // Column 0 lands at key 1. A NULL column stores nil and leaves a hole, so the # operator
    // cannot be relied on for the number of columns; stmt:columns() gives it.
    for (int i = 0; i < n; ++i) {
        push(L, h, i);
        lua_rawseti(L, -2, i + 1);
    }
}

// A table of every column by column name.
template <ColumnPusher push>
void pushByName(lua_State* L, sqlite3_stmt* h) {
    int n = sqlite3_column_count(h);
    lua_createtable(L, 0, n);
    for (int i = 0; i < n; ++i) {
        // The key is pushed first and the value on top of it, as lua_rawset expects with the table
        // at -3. Of two columns with the same name the later one wins, and a NULL column leaves
        // its key absent.
        pushName(L, h, i);
        push(L, h, i);
        lua_rawset(L, -3);
    }
}

// Every column as a separate value.
template <ColumnPusher push>
int pushUnpacked(lua_State* L, sqlite3_stmt* h) {
    int n = sqlite3_column_count(h);
    // Lua guarantees a C function only a small number of free stack slots, so room for n values is
    // secured before the first push. A result too wide for the stack raises an error.
    luaL_checkstack(L, n, "too many columns");
    for (int i = 0; i < n; ++i) push(L, h, i);
    return n;
}

// Names and declared types belong to the prepared statement, so get_names and get_types can answer
// before the first step, whereas get_values needs a current row.
template <ColumnPusher push>
int st_array(lua_State* L) {
    pushArray<push>(L, checkStmt(L, 1)->handle);
    return 1;
}

template <ColumnPusher push>
int st_by_name(lua_State* L) {
    pushByName<push>(L, checkStmt(L, 1)->handle);
    return 1;
}

template <ColumnPusher push>
int st_unpacked(lua_State* L) {
    return pushUnpacked<push>(L, checkStmt(L, 1)->handle);
}

// ---- binding ---------------------------------------------------------------

// Binds the Lua value at `idx` to parameter `n`; raises for unbindable types.
int bindValue(lua_State* L, sqlite3_stmt* h, int n, int idx) {
    // Only unbindable types raise; SQLite's own failures come back as a result code for the caller
    // to pass on. An absent argument counts as nil, so stmt:bind(1) binds NULL to the first
    // parameter.
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return sqlite3_bind_null(h, n);
        case LUA_TBOOLEAN: return sqlite3_bind_int(h, n, lua_toboolean(L, idx));
        case LUA_TNUMBER: {
            lua_Number v = lua_tonumber(L, idx);
            // Numbers that pass isExactInteger are bound as 64-bit integers and the rest, such as
            // 2.5, as doubles, so SQLite sees INTEGER and REAL values although Lua has one number
            // type here.
            if (isExactInteger(v)) return sqlite3_bind_int64(h, n, static_cast<sqlite3_int64>(v));
            return sqlite3_bind_double(h, n, v);
        }
        case LUA_TSTRING: {
            size_t len;
            const char* s = lua_tolstring(L, idx, &len);
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Without the copy the
            // statement would point into a Lua string that may be collected before the next step.
            return sqlite3_bind_text(h, n, s, static_cast<int>(len), SQLITE_TRANSIENT);
        }
        default:
            return luaL_argerror(L, idx, lua_pushfstring(L, "cannot bind a %s", luaL_typename(L, idx)));
    }
}

// SQLite's count is the largest parameter index, not the number of markers: a statement whose only
// parameter is ?5 has a count of 5, and indexes 1 to 5 are accepted.
int checkParameter(lua_State* L, Stmt* s, int arg) {
    int n = static_cast<int>(luaL_checkinteger(L, arg));
    luaL_argcheck(L, n >= 1 && n <= sqlite3_bind_parameter_count(s->handle), arg, "parameter index out of range");
    return n;
}

// The SQLite code is returned to Lua, not raised. A statement that was stepped and not yet reset
// refuses new bindings with SQLITE_MISUSE, so scripts reset before they rebind.
int st_bind(lua_State* L) {
    Stmt* s = checkIdle(L, 1);
    int n = checkParameter(L, s, 2);
    lua_pushinteger(L, bindValue(L, s->handle, n, 3));
    return 1;
}

// Strings given to bind are stored as TEXT, so this is the method that stores one as a BLOB. A
// number is accepted too and is converted to its string form first.
int st_bind_blob(lua_State* L) {
    Stmt* s = checkIdle(L, 1);
    int n = checkParameter(L, s, 2);
    size_t len;
    const char* blob = luaL_checklstring(L, 3, &len);
    lua_pushinteger(L, sqlite3_bind_blob(s->handle, n, blob, static_cast<int>(len), SQLITE_TRANSIENT));
    return 1;
}

int st_bind_values(lua_State* L) {
    Stmt* s = checkIdle(L, 1);
    // The statement itself is argument 1, so the value for parameter n sits at stack index n + 1.
    // An explicit trailing nil counts as an argument: bind_values(7, nil) fits two parameters and
    // binds NULL to the second.
    int count = lua_gettop(L) - 1;
    if (count != sqlite3_bind_parameter_count(s->handle))
        return luaL_error(L, "incorrect number of parameters to bind (%d given, %d to bind)", count,
                          sqlite3_bind_parameter_count(s->handle));
    for (int n = 1; n <= count; ++n) {
        int rc = bindValue(L, s->handle, n, n + 1);
        // The first failure ends the loop, and the parameters before it keep their new values.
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
    Stmt* s = checkIdle(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    int count = sqlite3_bind_parameter_count(s->handle);
    for (int n = 1; n <= count; ++n) {
        const char* name = sqlite3_bind_parameter_name(s->handle, n);
        // The parameter ":id" reads the key "id". An unnamed "?" has no name and "?3" keeps its
        // question mark, so both use the parameter index as key. That index counts named
        // parameters too: in "VALUES (:a, ?)" the second value comes from key 2.
        if (name && (name[0] == ':' || name[0] == '@' || name[0] == '$')) lua_pushstring(L, name + 1);
        else lua_pushinteger(L, n);
        // lua_gettable honours an __index metamethod on the table. A missing key yields nil, which
        // binds NULL and raises no error.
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

// An index outside the range gives nil here and no error. The returned name keeps its prefix,
// unlike the keys bind_names looks up.
int st_bind_parameter_name(lua_State* L) {
    Stmt* s = checkStmt(L, 1);
    int n = static_cast<int>(luaL_checkinteger(L, 2));
    const char* name = sqlite3_bind_parameter_name(s->handle, n);
    if (name) lua_pushstring(L, name);
    else lua_pushnil(L);
    return 1;
}

int st_bind_parameter_count(lua_State* L) {
    lua_pushinteger(L, sqlite3_bind_parameter_count(checkStmt(L, 1)->handle));
    return 1;
}

// ---- execution ---------------------------------------------------------------

int st_step(lua_State* L) {
    Stmt* s = checkIdle(L, 1);
    lua_pushinteger(L, step(L, s));
    return 1;
}

// The returned code repeats the failure of the latest step, if there was one, so a value other
// than SQLITE_OK does not mean that the reset itself failed. Bound values survive a reset.
int st_reset(lua_State* L) {
    Stmt* s = checkIdle(L, 1);
    CallScope scope(s->db, L);  // an unfinished aggregate's final step may run
    int rc = sqlite3_reset(s->handle);
    scope.leave();
    lua_pushinteger(L, rc);
    return 1;
}

int st_finalize(lua_State* L) {
    Stmt* s = toStmt(L, 1);
    if (s->running) return luaL_error(L, "the statement is running: not from inside its own callbacks");
    int rc = SQLITE_OK;
    // The handle is finalized here so that its code can be returned, then cleared so that
    // finalizeStmt does not finalize it a second time. A statement that is already closed skips
    // this and returns SQLITE_OK.
    if (s->handle) {
        CallScope scope(s->db, L);
        rc = sqlite3_finalize(s->handle);
        scope.leave();
        s->handle = nullptr;
    }
    finalizeStmt(s);
    lua_pushinteger(L, rc);
    return 1;
}

// After an explicit finalize the handle is null and nothing is left to do. Otherwise the scope is
// needed because finalizing an unfinished query can still run an aggregate's final callback.
int st_gc(lua_State* L) {
    Stmt* s = toStmt(L, 1);
    if (s->handle) {
        CallScope scope(s->db, L);
        finalizeStmt(s);
    }
    return 0;
}

int st_isopen(lua_State* L) {
    lua_pushboolean(L, toStmt(L, 1)->handle != nullptr);
    return 1;
}

int st_columns(lua_State* L) {
    lua_pushinteger(L, sqlite3_column_count(checkStmt(L, 1)->handle));
    return 1;
}

// The rowid belongs to the connection, so an insert made through another statement of the same
// database changes it as well.
int st_last_insert_rowid(lua_State* L) {
    Stmt* s = checkStmt(L, 1);
    lua_pushnumber(L, static_cast<lua_Number>(sqlite3_last_insert_rowid(s->db->handle)));
    return 1;
}

// Row iterators. Upvalue 1: the statement userdata; upvalue 2: whether the
// iterator owns the statement.
template <RowShape shape>
int rowIterator(lua_State* L) {
    // The closure's upvalue keeps the userdata alive for as long as the loop holds the iterator,
    // even if the script drops its own reference.
    Stmt* s = static_cast<Stmt*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!s->handle) return 0;  // finished, or closed under the loop
    if (s->running) return luaL_error(L, "the statement is running: not from inside its own callbacks");
    const bool owns = lua_toboolean(L, lua_upvalueindex(2)) != 0;
    int rc = step(L, s);
    if (rc == SQLITE_ROW) {
        switch (shape) {
            case RowShape::Array: pushArray<pushColumn>(L, s->handle); return 1;
            case RowShape::Named: pushByName<pushColumn>(L, s->handle); return 1;
            case RowShape::Unpacked: return pushUnpacked<pushColumn>(L, s->handle);
        }
    }
    // The message is pushed for SQLITE_DONE too, where it is simply discarded. On an error it must
    // still be on top of the stack after the cleanup, because lua_error raises the top value.
    pushErrorMessage(L, s->db);  // copied before the handle goes
    CallScope scope(s->db, L);
    // An owned statement ends with its loop. A borrowed one is reset, so it can be run again with
    // the same bindings.
    if (owns) finalizeStmt(s);
    else sqlite3_reset(s->handle);
    scope.leave();
    if (rc != SQLITE_DONE) return lua_error(L);
    return 0;
}

template <RowShape shape>
int st_rows(lua_State* L) {
    // The statement is not reset first: after one stmt:step() the loop starts at the second row.
    checkStmt(L, 1);
    pushRowIterator(L, 1, shape, false);
    return 1;
}

int st_tostring(lua_State* L) {
    Stmt* s = toStmt(L, 1);
    lua_pushfstring(L, "sqlite statement (%s)", s->handle ? sqlite3_sql(s->handle) : "closed");
    return 1;
}

const luaL_Reg kStmtMethods[] = {
    {"bind", st_bind},
    {"bind_blob", st_bind_blob},
    {"bind_values", st_bind_values},
    {"bind_names", st_bind_names},
    {"bind_parameter_count", st_bind_parameter_count},
    {"bind_parameter_name", st_bind_parameter_name},
    {"step", st_step},
    {"reset", st_reset},
    {"finalize", st_finalize},
    {"isopen", st_isopen},
    {"columns", st_columns},
    {"last_insert_rowid", st_last_insert_rowid},
    {"get_value", st_column<pushColumn>},
    {"get_name", st_column<pushName>},
    {"get_type", st_column<pushDeclaredType>},
    {"get_values", st_array<pushColumn>},
    {"get_names", st_array<pushName>},
    {"get_types", st_array<pushDeclaredType>},
    {"get_named_values", st_by_name<pushColumn>},
    {"get_named_types", st_by_name<pushDeclaredType>},
    {"get_uvalues", st_unpacked<pushColumn>},
    {"get_unames", st_unpacked<pushName>},
    {"get_utypes", st_unpacked<pushDeclaredType>},
    // The older names of the same readers.
    {"idata", st_array<pushColumn>},
    {"inames", st_array<pushName>},
    {"itypes", st_array<pushDeclaredType>},
    {"data", st_by_name<pushColumn>},
    {"type", st_by_name<pushDeclaredType>},
    {"nrows", st_rows<RowShape::Named>},
    {"rows", st_rows<RowShape::Array>},
    {"urows", st_rows<RowShape::Unpacked>},
    {"__gc", st_gc},
    {"__tostring", st_tostring},
    {nullptr, nullptr},
};

}  // namespace

// The closure takes both pushed values as upvalues, so the stack grows by one. An owning iterator
// finalizes its statement only at the end of the rows or on an error; after an early break the
// statement waits for __gc or an explicit finalize.
void pushRowIterator(lua_State* L, int stmtIndex, RowShape shape, bool ownsStatement) {
    lua_pushvalue(L, stmtIndex);
    lua_pushboolean(L, ownsStatement);
    switch (shape) {
        case RowShape::Array: lua_pushcclosure(L, rowIterator<RowShape::Array>, 2); break;
        case RowShape::Named: lua_pushcclosure(L, rowIterator<RowShape::Named>, 2); break;
        case RowShape::Unpacked: lua_pushcclosure(L, rowIterator<RowShape::Unpacked>, 2); break;
    }
}

void registerStatementMethods(lua_State* L) { newMetatable(L, kStmtType, kStmtMethods); }

}  // namespace lsqlite
