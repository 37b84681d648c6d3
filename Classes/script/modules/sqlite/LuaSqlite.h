#pragma once
// The objects of the "lsqlite3" module and what its files share.
//
// Ownership: a database userdata owns its connection. It knows every
// statement prepared on it and every backup it takes part in (intrusive
// lists), so that closing it first finishes those and marks them closed;
// statements and backups keep their database userdata alive through their
// environment tables, so the garbage collector may take them in any order.
//
// Lua errors never cross SQLite's frames: every callback into Lua (exec
// rows, functions, aggregates, collations, hooks) runs in protected mode and
// turns an error into an SQLite error of the statement that called it.
//
// Callbacks run on the Lua thread of the call that entered SQLite: each
// entry point that can run SQL records its lua_State in the database for the
// duration of the call (`CallScope`) and restores the previous one after, so
// a coroutine that has finished is never used.
#include <lua.hpp>
#include <sqlite3.h>

namespace lsqlite {

extern const char* const kDbType;
extern const char* const kStmtType;
extern const char* const kBackupType;
extern const char* const kContextType;

struct Stmt;
struct Backup;

struct Db {
    sqlite3* handle;
    lua_State* L;      // the thread of the call running inside SQLite now, or null
    int active;        // calls into SQLite in progress: close is refused meanwhile
    int callbacks;     // registry reference of this database's callback table
    Stmt* statements;  // every open statement prepared on this connection
    Backup* backups;   // every unfinished backup reading or writing it
};

struct Stmt {
    sqlite3_stmt* handle;
    Db* db;
    Stmt* prev;
    Stmt* next;
    bool running;    // inside sqlite3_step: finalize, reset and bind are refused
    bool temporary;  // made by a row iterator of the database (close_vm(true))
};

// A backup is on the lists of both its databases: index 0 the destination,
// 1 the source.
struct Backup {
    sqlite3_backup* handle;
    Db* dbs[2];
    Backup* prev[2];
    Backup* next[2];
};

// Marks a call into SQLite on `db` from thread `L` (see the header comment).
// Never raise a Lua error while a scope is open: leave it first.
class CallScope {
public:
    CallScope(Db* db, lua_State* L) : db_(db), saved_(db->L) {
        db->L = L;
        ++db->active;
    }
    ~CallScope() { leave(); }
    void leave() {
        if (!db_) return;
        db_->L = saved_;
        --db_->active;
        db_ = nullptr;
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    Db* db_;
    lua_State* saved_;
};

Db* toDb(lua_State* L, int idx);
Db* checkDb(lua_State* L, int idx);  // raises for a closed database
Stmt* toStmt(lua_State* L, int idx);
Stmt* checkStmt(lua_State* L, int idx);  // raises for a finalized statement

void finalizeStmt(Stmt* s);
void finishBackup(Backup* b);

// The database's callback table (hooks, their user values, the last
// callback error) pushed onto L.
void pushCallbackTable(lua_State* L, Db* db);
// Keeps the message on top of L as the database's callback error (popped).
void recordCallbackError(lua_State* L, Db* db);
void clearCallbackError(lua_State* L, Db* db);
bool callbackFailed(lua_State* L, Db* db);
// The result of a call that ran SQL: a success (ROW, DONE, OK) becomes
// SQLITE_ERROR when a callback failed during it without stopping it (a
// collation or hook error noticed by SQLite too late).
int resultAfterCallbacks(lua_State* L, Db* db, int rc);
// Installed on every connection: vetoes a commit while a callback's error is
// pending (so the failed statement's changes roll back), then runs the
// script's commit hook, if any.
int commitHook(void* db);
// The message for the last failure: a callback's error when one failed in
// the last call that ran SQL, otherwise SQLite's own message.
void pushErrorMessage(lua_State* L, Db* db);

// Pushes an SQLite value as Lua (integer and real as numbers, text and blob
// as strings, null as nil).
void pushSqliteValue(lua_State* L, sqlite3_value* value);
// Binds or results a Lua number: whole numbers in a double's exact range as
// integers, others as reals.
bool isExactInteger(lua_Number v);

// Row iterators: a table of values, a table by column name, or the values
// themselves. An iterator that owns its statement finalizes it at the end;
// one that borrows it resets it.
enum class RowShape { Array, Named, Unpacked };
void pushRowIterator(lua_State* L, int stmtIndex, RowShape shape, bool ownsStatement);

// Registration of the parts in other files.
void registerStatementMethods(lua_State* L);
void registerCallbackMethods(lua_State* L);  // context metatable
void registerBackupMethods(lua_State* L);
extern const luaL_Reg kCallbackDbMethods[];  // create_function, hooks, ...
int backupInit(lua_State* L);                // sqlite3.backup_init

// Creates a metatable `type` whose __index is itself with `methods`.
void newMetatable(lua_State* L, const char* type, const luaL_Reg* methods);

}  // namespace lsqlite
