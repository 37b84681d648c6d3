// The extension modules, each required and used once from Lua on a plain
// LuaJIT state, plus round trips and the error paths of pack and lsqlite3.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "engine/base/Settings.h"
#include "script/modules/ExtensionModules.h"
#include "support/TestSupport.h"

namespace {

// Each test gets its own plain Lua state with the modules registered, without the host or the
// engine's runtime. The checks are Lua asserts inside a chunk given to run(), so an empty result
// means that they held, and otherwise the text names the failure.
class ModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        varn::registerExtensionModules(L);
        // Nothing may come from the disk: every module is built in.
        run("package.path = ''; package.cpath = ''");
    }
    void TearDown() override { lua_close(L); }

    // Runs a chunk; returns "" on success or the error message.
    std::string run(const std::string& code) {
        // The two calls are joined so that a chunk that does not compile is never called. Either
        // failure leaves one error value on the stack. The "=" makes Lua use "test" as the chunk
        // name in messages.
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            // An error value need not be text; a table, for example, becomes "?". The text is
            // copied before the pop, since Lua owns it.
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_pop(L, 1);
            return message;
        }
        return "";
    }

    lua_State* L = nullptr;
};

TEST_F(ModulesTest, RegistersOnlyInPreloadUntilRequired) {
    // require looks in package.preload first. A function there with nothing in package.loaded
    // means that the module can be found but that its loader has not run.
    EXPECT_EQ(run(R"lua(
        for _, name in ipairs{"cjson", "zlib", "pack", "socket.core", "mime.core", "lfs", "lsqlite3",
                              "bit", "md5", "des56", "ltn12", "mime", "socket.ftp", "socket.headers",
                              "socket.http", "socket.mbox", "socket.smtp", "socket.tp", "socket.url",
                              "socket"} do
            assert(type(package.preload[name]) == "function", name)
        end
        assert(package.loaded["lsqlite3"] == nil and package.loaded["socket.http"] == nil)
    )lua"), "");
}

TEST_F(ModulesTest, EachModuleRequiredAndUsedOnce) {
    // Each row pairs a module name, used in the failure message, with a chunk that loads it and
    // does one small job. The rows share one state, so a module stays loaded for later rows. The
    // socket row stays on the loopback address and binds port 0, which lets the system choose a
    // free port, then asks for the number before connecting. Connecting before accept() works in
    // one thread because the listening socket queues the connection.
    const char* cases[][2] = {
        {"cjson", R"lua(local cjson = require "cjson"
            local t = cjson.decode('{"a":[1,2,3],"b":"x"}')
            assert(t.a[3] == 3 and t.b == "x")
            assert(cjson.decode(cjson.encode({k = "v"})).k == "v")
            local v, err = cjson.decode("{broken")   -- the safe variant returns the error
            assert(v == nil and type(err) == "string"))lua"},
        {"zlib", R"lua(local zlib = require "zlib"
            local text = string.rep("varn ", 200)
            local packed = zlib.deflate()(text, "finish")
            assert(#packed < #text)
            assert(zlib.inflate()(packed) == text))lua"},
        {"pack", R"lua(require "pack"
            local bytes = string.pack(">I", 0x01020304)
            assert(bytes == "\1\2\3\4")
            local next, v = string.unpack(bytes, ">I")
            assert(next == 5 and v == 0x01020304))lua"},
        {"socket", R"lua(local socket = require "socket"
            assert(type(socket.gettime()) == "number")
            local server = assert(socket.bind("127.0.0.1", 0))
            local _, port = server:getsockname()
            local client = assert(socket.connect("127.0.0.1", port))
            local peer = server:accept()
            client:send("ping\n")
            assert(peer:receive("*l") == "ping")
            client:close(); peer:close(); server:close())lua"},
        {"socket.url", R"lua(local url = require "socket.url"
            local parsed = url.parse("http://127.0.0.1:8080/a/b?c=d")
            assert(parsed.host == "127.0.0.1" and parsed.port == "8080" and parsed.path == "/a/b")
            assert(require("socket.http").request ~= nil and require("ltn12").sink ~= nil))lua"},
        {"mime", R"lua(local mime = require "mime"
            assert((mime.b64("varn")) == "dmFybg==")
            assert((mime.unb64("dmFybg==")) == "varn"))lua"},
        {"lfs", R"lua(local lfs = require "lfs"
            assert(lfs.attributes(".", "mode") == "directory")
            assert(type(lfs.currentdir()) == "string"))lua"},
        {"lsqlite3", R"lua(local sqlite3 = require "lsqlite3"
            local db = sqlite3.open_memory()
            assert(db:exec("create table t(x)") == sqlite3.OK)
            db:close())lua"},
        {"bit", R"lua(local bit = require "bit"
            assert(bit.band(0xff, 0x0f) == 0x0f and bit.lshift(1, 4) == 16))lua"},
        {"md5", R"lua(local md5 = require "md5"
            assert(md5.sumhexa("abc") == "900150983cd24fb0d6963f7d28e17f72")
            assert(#md5.sum("abc") == 16))lua"},
        {"des56", R"lua(local des56 = require "des56"
            local secret = des56.crypt("varn text", "k3y56789")
            assert(secret ~= "varn text" and des56.decrypt(secret, "k3y56789") == "varn text"))lua"},
    };
    // A failed row is reported by name and the remaining ones still run.
    for (const auto& c : cases) EXPECT_EQ(run(c[1]), "") << c[0];
}

// unpack takes the data first and the format second, and returns the next position before the
// values. A next position of #bytes + 1 therefore proves that the whole string was used, not just
// that the value matched. The numbers are chosen for their range: 200 comes back from b only if
// the byte is unsigned, and 4000000000 is too large for a signed 32-bit integer.
TEST_F(ModulesTest, PackRoundTripsEveryLetter) {
    // Running out of data is not an error: for "\1" with "bb" the first value is 1, the second
    // nil, and the next position 2. A prefix of 9 with two bytes behind it yields no string at all
    // and leaves the position at 1. In "<H>H" each mark holds until the next one, so two ones
    // become 1, 0 and then 0, 1.
    EXPECT_EQ(run(R"lua(
        require "pack"
        local cases = {
            {"<b", 200}, {">h", -2}, {"<H", 65535}, {"<i", -123456}, {">I", 4000000000},
            {"<l", -5}, {">L", 7}, {"c", -3}, {"<f", 1.5}, {">d", 3.25}, {"n", 2.5},
            {"z", "zero"}, {"p", "byte"}, {">P", "word"}, {"a", "size"},
        }
        for _, c in ipairs(cases) do
            local bytes = string.pack(c[1], c[2])
            local next, v = string.unpack(bytes, c[1])
            assert(v == c[2], c[1])
            assert(next == #bytes + 1, c[1])
        end
        -- counts repeat a letter; A's count is a length when unpacking
        local bytes = string.pack("<i3A", 1, 2, 3, "tail")
        local next, a, b, c, tail = string.unpack(bytes, "<i3A4")
        assert(a == 1 and b == 2 and c == 3 and tail == "tail" and next == #bytes + 1)
        -- endianness switches in the middle of a format
        assert(string.pack("<H>H", 1, 1) == "\1\0\0\1")
        -- an init position skips bytes; running out of data stops quietly
        local n2, v2 = string.unpack("xx\5", "b", 3)
        assert(n2 == 4 and v2 == 5)
        local n3, v3, v4 = string.unpack("\1", "bb")
        assert(n3 == 2 and v3 == 1 and v4 == nil)
        -- a length prefix longer than the data is not read past the end
        local n4, s4 = string.unpack("\9ab", "p")
        assert(n4 == 1 and s4 == nil)
    )lua"), "");
}

TEST_F(ModulesTest, PackBadArgumentsRaise) {
    // The module adds its functions to the string table, so loading it once is enough for the
    // chunks below.
    run("require 'pack'");
    // In order: an unknown letter, a missing value, start positions of 0 and below, a string too
    // long for a one-byte length, a repeat count that is too large, and nil for the data.
    for (const char* bad : {"string.pack('q', 1)", "string.pack('i')", "string.unpack('abc', 'b', 0)",
                            "string.unpack('abc', 'b', -5)", "string.pack('p', string.rep('x', 300))",
                            "string.unpack('abc', 'i99999999999')", "string.unpack(nil, 'b')"}) {
        EXPECT_NE(run(bad), "") << bad;
    }
}

// One in-memory database is used from creation to close, so later steps rely on the rows inserted
// earlier: sword, shield and bow with ids 1 to 3. Hence the id sum of 6 and "2shield,3bow" for ids
// from 2 up. Errors from SQLite come back as codes or as nil with a code and a message; they are
// not raised.
TEST_F(ModulesTest, SqliteRoundTrip) {
    // Two ways of counting meet here: get_value() numbers columns from 0, so 1 is the name, while
    // the table from get_values() starts at 1 with the id. The value "a\0b" has a zero byte inside
    // and must keep its full length. After reset() SQLite keeps old bindings, so the third one is
    // set to nil by hand. bind_names takes the names without their ":" or "$".
    EXPECT_EQ(run(R"lua(
        local sqlite3 = require "lsqlite3"
        local db = sqlite3.open_memory()
        assert(db:exec[[create table items(id integer primary key, name text, price real, data blob)]] == sqlite3.OK)
        local insert = db:prepare("insert into items(name, price, data) values(?, ?, ?)")
        assert(insert:bind_values("sword", 12.5, "a\0b") == sqlite3.OK)
        assert(insert:step() == sqlite3.DONE)
        assert(db:changes() == 1 and db:last_insert_rowid() == 1)
        insert:reset()
        assert(insert:bind(1, "shield") == sqlite3.OK and insert:bind(2, 30) == sqlite3.OK and insert:bind(3, nil) == sqlite3.OK)
        assert(insert:step() == sqlite3.DONE)
        assert(insert:finalize() == sqlite3.OK)

        local named = db:prepare("insert into items(name, price) values(:name, $price)")
        assert(named:bind_names{name = "bow", price = 7} == sqlite3.OK)
        assert(named:step() == sqlite3.DONE)
        named:finalize()

        local query = db:prepare("select id, name, price, data from items order by id")
        assert(query:step() == sqlite3.ROW)
        assert(query:get_value(1) == "sword" and query:get_value(2) == 12.5 and query:get_value(3) == "a\0b")
        local values = query:get_values()
        assert(values[1] == 1 and values[2] == "sword")
        assert(query:step() == sqlite3.ROW)
        local row = query:get_named_values()
        assert(row.name == "shield" and row.price == 30 and row.data == nil)
        query:finalize()

        local names = {}
        for r in db:nrows("select name from items order by id") do names[#names + 1] = r.name end
        assert(table.concat(names, ",") == "sword,shield,bow")
        local count = 0
        for r in db:rows("select id from items") do count = count + r[1] end
        assert(count == 6)
        local found = {}
        for id, name in db:urows("select id, name from items where id >= 2 order by id") do found[#found + 1] = id .. name end
        assert(table.concat(found, ",") == "2shield,3bow", table.concat(found, ","))

        local seen = {}
        assert(db:exec("select name from items order by id", function(udata, cols, vals, names)
            seen[#seen + 1] = udata .. vals[1] .. names[1]
            return 0
        end, ">") == sqlite3.OK)
        assert(seen[3] == ">bowname")
        -- a callback that returns non-zero aborts
        assert(db:exec("select 1 union all select 2", function() return 1 end) == sqlite3.ABORT)

        local bad, code, message = db:prepare("select from nowhere")
        assert(bad == nil and code == sqlite3.ERROR and message:find("syntax"))
        assert(db:errcode() == sqlite3.ERROR and db:errmsg():find("syntax"))
        assert(db:close() == sqlite3.OK)
    )lua"), "");
}

TEST_F(ModulesTest, SqliteMisuseRaisesInsteadOfCrashing) {
    // sqlite3, db and stmt are globals on purpose, because the chunks below run separately and
    // need the closed objects. The iterator has one row left when the database closes, yet its
    // next call gives nil.
    EXPECT_EQ(run(R"lua(
        sqlite3 = require "lsqlite3"
        db = sqlite3.open_memory()
        stmt = db:prepare("select 1")
        it = db:nrows("select 1 union all select 2")
        it()
        db:close()   -- finalizes what was prepared on it
        assert(stmt:isopen() == false and it() == nil)
    )lua"), "");
    // The first three use the objects closed above. The others open a database of their own and go
    // wrong in one way: a column or parameter out of range, a table as a value, too few values, a
    // missing table, or an error inside a callback.
    for (const char* bad : {"db:exec('select 1')", "stmt:step()", "stmt:get_value(0)",
                            "sqlite3.open_memory():prepare('select 1'):get_value(5)",
                            "sqlite3.open_memory():prepare('select ?'):bind(2, 1)",
                            "sqlite3.open_memory():prepare('select ?'):bind(1, {})",
                            "sqlite3.open_memory():prepare('select ?, ?'):bind_values(1)",
                            "for r in sqlite3.open_memory():nrows('select * from missing') do end",
                            "sqlite3.open_memory():exec('select 1', function() error('from callback') end)"}) {
        EXPECT_NE(run(bad), "") << bad;
    }
    // The error passes through SQLite on its way out of the callback, and its text must still
    // reach the caller.
    EXPECT_NE(run("sqlite3.open_memory():exec('select 1', function() error('from callback') end)")
                  .find("from callback"),
              std::string::npos);
}

TEST_F(ModulesTest, SqliteFileDatabaseSurvivesReopen) {
    varn_test::ScratchDir dir;
    // The path is handed over as a global and not pasted into the chunk, so its characters need no
    // escaping.
    lua_pushstring(L, dir.file("game.db").c_str());
    lua_setglobal(L, "path");
    // The row is written through one connection and read through another after the first is
    // closed, so it must have come from the file. The last open asks for a folder below the
    // database file, which cannot exist, and expects nil and a code in place of an error.
    EXPECT_EQ(run(R"lua(
        local sqlite3 = require "lsqlite3"
        local db = assert(sqlite3.open(path))
        db:exec("create table kv(k text, v text); insert into kv values('level', '3')")
        db:close()
        db = assert(sqlite3.open(path))
        local levels = {}
        for v in db:urows("select v from kv where k = 'level'") do levels[#levels + 1] = v end
        assert(#levels == 1 and levels[1] == "3", "the row written before the reopen")
        db:close()
        local none, code = sqlite3.open(path .. "/no/such/folder/x.db")
        assert(none == nil and code == sqlite3.CANTOPEN)
    )lua"), "");
}

}  // namespace

// Native extensions load only when the application's settings allow it.
TEST_F(ModulesTest, SqliteExtensionsOnlyWhenTheSettingAllows) {
    // result and message are left as globals so that C++ can read them after the chunk has ended.
    const char* load = R"lua(
        local db = require("lsqlite3").open_memory()
        result, message = db:load_extension("/nonexistent/libvarn-missing-extension")
        db:close()
    )lua";
    for (bool allowed : {false, true}) {
        // Both passes share one Lua state, so the module is already loaded in the second one and
        // must still follow the changed setting.
        engine::Settings::instance().set("sqlite_load_extension", allowed ? "true" : "false");
        ASSERT_EQ(run(load), "");
        lua_getglobal(L, "result");
        // The load fails in both passes, as there is no such library. What differs is the message,
        // which shows how far the attempt got.
        EXPECT_FALSE(lua_toboolean(L, -1));
        lua_getglobal(L, "message");
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 2);
        // When allowed, the message names the library, so the load was really attempted. When not,
        // the refusal names the setting to change.
        if (allowed) EXPECT_NE(message.find("libvarn-missing-extension"), std::string::npos) << message;
        else EXPECT_EQ(message, "loading SQLite extensions is turned off (setting sqlite_load_extension)");
    }
    // The settings object is shared by the whole process, so the permission is withdrawn before
    // other tests run.
    engine::Settings::instance().set("sqlite_load_extension", "false");
}
