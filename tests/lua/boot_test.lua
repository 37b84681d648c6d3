-- The library booted as the host boots it: the start-up script required
-- every extension module, called into native code through luaVarn, and
-- onGameStart ran once.
local T = require "testlib"

T.test("the start-up script loaded every extension module", function()
    T.eq(#startup.errors, 0, table.concat(startup.errors, "; "))
    for _, name in ipairs{"cjson", "zlib", "pack", "socket.core", "mime.core", "lfs", "lsqlite3", "bit",
                          "md5", "des56", "ltn12", "mime", "socket", "socket.http", "socket.url"} do
        T.ok(startup.modules[name], name)
    end
end)

T.test("the modules work inside the runtime", function()
    local m = startup.modules
    T.eq(m.cjson.decode(m.cjson.encode({ level = 3 })).level, 3, "cjson")
    T.eq(m.zlib.inflate()(m.zlib.deflate()("varn varn varn", "finish")), "varn varn varn", "zlib")
    T.eq(select(2, string.unpack(string.pack("<i", -7), "<i")), -7, "pack")
    T.eq(m.md5.sumhexa(""), "d41d8cd98f00b204e9800998ecf8427e", "md5")
    T.eq(m.bit.bxor(5, 3), 6, "bit")
    local db = m.lsqlite3.open_memory()
    db:exec("create table t(v); insert into t values(41)")
    local rows = {}
    for v in db:urows("select v + 1 from t") do rows[#rows + 1] = v end
    T.eq(#rows, 1, "lsqlite3 rows")
    T.eq(rows[1], 42, "lsqlite3")
    db:close()
    T.eq(m.lfs.attributes(os.getenv("VARN_LUA_TEST_WRITABLE") .. "Cache", "mode"), "directory", "Cache folder")
end)

T.test("luaVarn reached native code during start-up", function()
    T.eq(startup.appVersion, 10203, "version 1.2.3 from assets/version")
    T.eq(World:getInstance():getAppVersion(), 10203)
    T.eq(startup.gameStarts, 1, "onGameStart calls")
end)

T.test("the module search path ends with the patch scripts and scripts", function()
    local writable = os.getenv("VARN_LUA_TEST_WRITABLE")
    local tail = ";" .. writable .. "Patch/scripts/?.lua;scripts/?.lua"
    T.eq(startup.packagePath:sub(-#tail), tail)
end)

T.test("global functions and constants", function()
    local start = ms_timer_begin()
    T.ok(ms_timer_end(start) >= 0 and ms_timer_end(start) < 10000, "ms_timer_end")
    T.ok(math.abs(millisecondNow() - ms_timer_begin()) < 1000, "millisecondNow and ms_timer_begin share a clock")
    T.eq(kToolBarTopLeft, 1)
    T.eq(kInitSuccess, 0)
    T.eq(kAccountSwitchFail, 16)
    local before = package.path
    AddSearchPathToLuaEngine("extra")
    T.eq(package.path, before .. ";extra/?.lua")
end)

T.test("platform calls without a platform service answer with their arguments", function()
    T.eq(amazon_get_idfa(), "")
    local a, b = amazon_register_everyday_local_notification("daily", 3600, "come back")
    T.eq(a, "daily"); T.eq(b, "come back")
    a, b = amazon_register_once_local_notification("once", 5, "text")
    T.eq(a, "once"); T.eq(b, "text")
    T.eq(amazon_unregister_local_notification_by_tag("daily"), "daily")
    T.eq(select("#", amazon_unregister_all_local_notification()), 0)
    amazon_set_icon_badge_num(3)
end)

T.test("auxiliary types", function()
    local a = intArray_t:create()
    a:push_back(4)
    a:push_back(9)
    T.eq(a:size(), 2)
    T.eq(a:at(1), 9)
    T.raises(function() a:at(2) end, "error in function 'at'.")
    T.raises(function() a:at(-1) end, "argument #2")
    T.eq(cStr_t:create("text"):c_str(), "text")
    local map = _G["map<string,string>"]:create()
    map:set("k", "v")
    T.eq(map:get("k"), "v")
    T.eq(map:size(), 1)
end)

T.test("argument errors come from the binding helper", function()
    local world = World:getInstance()
    -- a surplus argument: the report names it; nothing is called
    local err = T.raises(function() world:getAppVersion(1) end)
    T.ok(err:find("error in function 'getAppVersion'.\n     argument #2 is 'number'; 'no value' expected.\n", 1, true), err)
    T.raises(function() World.getAppVersion(nil) end)
    T.raises(function() SetNodeZOrder(1, 2) end, "error in function 'SetNodeZOrder'.")
end)
