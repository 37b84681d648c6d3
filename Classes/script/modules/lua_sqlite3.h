#pragma once
// "lsqlite3": SQLite databases for scripts in the lsqlite3 style
// (sqlite3.open, db:exec, db:prepare, stmt:step, the row iterators and the
// result-code constants). Opening it also sets the global table "sqlite3".
struct lua_State;

extern "C" int luaopen_lsqlite3(lua_State* L);
