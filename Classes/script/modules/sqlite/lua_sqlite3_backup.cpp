// "lsqlite3": online backups (sqlite3.backup_init and the backup object).
//
// A backup keeps both database userdata alive; closing either database
// finishes the backup first, after which its methods raise.
#include "script/modules/sqlite/LuaSqlite.h"

namespace lsqlite {
namespace {

enum { kDestination = 0, kSource = 1 };

void link(Backup* b, int role) {
    Db* db = b->dbs[role];
    b->prev[role] = nullptr;
    b->next[role] = db->backups;
    if (db->backups) {
        Backup* head = db->backups;
        head->prev[head->dbs[kDestination] == db ? kDestination : kSource] = b;
    }
    db->backups = b;
}

void unlink(Backup* b, int role) {
    Db* db = b->dbs[role];
    if (!db) return;
    Backup* prev = b->prev[role];
    Backup* next = b->next[role];
    if (prev) prev->next[prev->dbs[kDestination] == db ? kDestination : kSource] = next;
    else db->backups = next;
    if (next) next->prev[next->dbs[kDestination] == db ? kDestination : kSource] = prev;
    b->prev[role] = b->next[role] = nullptr;
    b->dbs[role] = nullptr;
}

Backup* toBackup(lua_State* L, int idx) { return static_cast<Backup*>(luaL_checkudata(L, idx, kBackupType)); }

Backup* checkBackup(lua_State* L, int idx) {
    Backup* b = toBackup(L, idx);
    if (!b->handle) luaL_argerror(L, idx, "attempt to use a finished sqlite backup");
    return b;
}

// step(n): copies up to n pages (all when n is negative or missing); returns
// sqlite3.OK while pages remain, sqlite3.DONE at the end, or an error code.
int bk_step(lua_State* L) {
    Backup* b = checkBackup(L, 1);
    int pages = static_cast<int>(luaL_optinteger(L, 2, -1));
    Db* destination = b->dbs[kDestination];
    if (destination->active > 0 || b->dbs[kSource]->active > 0)
        return luaL_error(L, "cannot step a backup from inside a call of one of its databases");
    CallScope scope(destination, L);
    int rc = sqlite3_backup_step(b->handle, pages);
    scope.leave();
    lua_pushinteger(L, rc);
    return 1;
}

int bk_remaining(lua_State* L) {
    lua_pushinteger(L, sqlite3_backup_remaining(checkBackup(L, 1)->handle));
    return 1;
}

int bk_pagecount(lua_State* L) {
    lua_pushinteger(L, sqlite3_backup_pagecount(checkBackup(L, 1)->handle));
    return 1;
}

int bk_finish(lua_State* L) {
    Backup* b = toBackup(L, 1);
    int rc = SQLITE_OK;
    if (b->handle) {
        rc = sqlite3_backup_finish(b->handle);
        b->handle = nullptr;
    }
    finishBackup(b);
    lua_pushinteger(L, rc);
    return 1;
}

int bk_gc(lua_State* L) {
    finishBackup(toBackup(L, 1));
    return 0;
}

int bk_tostring(lua_State* L) {
    lua_pushfstring(L, "sqlite backup (%s)", toBackup(L, 1)->handle ? "open" : "finished");
    return 1;
}

const luaL_Reg kBackupMethods[] = {
    {"step", bk_step},
    {"remaining", bk_remaining},
    {"pagecount", bk_pagecount},
    {"finish", bk_finish},
    {"__gc", bk_gc},
    {"__tostring", bk_tostring},
    {nullptr, nullptr},
};

}  // namespace

void finishBackup(Backup* b) {
    if (b->handle) {
        sqlite3_backup_finish(b->handle);
        b->handle = nullptr;
    }
    unlink(b, kDestination);
    unlink(b, kSource);
}

// backup_init(destination, destinationName, source, sourceName): a backup
// object, or nil, the error code and message (from the destination).
int backupInit(lua_State* L) {
    Db* destination = checkDb(L, 1);
    const char* destinationName = luaL_checkstring(L, 2);
    Db* source = checkDb(L, 3);
    const char* sourceName = luaL_checkstring(L, 4);
    sqlite3_backup* handle = sqlite3_backup_init(destination->handle, destinationName, source->handle, sourceName);
    if (!handle) {
        lua_pushnil(L);
        lua_pushinteger(L, sqlite3_errcode(destination->handle));
        lua_pushstring(L, sqlite3_errmsg(destination->handle));
        return 3;
    }
    Backup* b = static_cast<Backup*>(lua_newuserdata(L, sizeof(Backup)));
    *b = Backup{handle, {destination, source}, {nullptr, nullptr}, {nullptr, nullptr}};
    link(b, kDestination);
    link(b, kSource);
    luaL_getmetatable(L, kBackupType);
    lua_setmetatable(L, -2);
    // Both databases live at least as long as the backup.
    lua_createtable(L, 2, 0);
    lua_pushvalue(L, 1);
    lua_rawseti(L, -2, 1);
    lua_pushvalue(L, 3);
    lua_rawseti(L, -2, 2);
    lua_setfenv(L, -2);
    return 1;
}

void registerBackupMethods(lua_State* L) { newMetatable(L, kBackupType, kBackupMethods); }

}  // namespace lsqlite
