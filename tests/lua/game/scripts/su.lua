-- Start-up script of the test game. Like a game's own start-up script it
-- loads what the game needs (here every extension module) and defines the
-- life-cycle globals; then it hands over to the test named by the runner.
startup = { modules = {}, errors = {}, gameStarts = 0 }

for _, name in ipairs{"cjson", "zlib", "pack", "socket.core", "mime.core", "lfs", "lsqlite3", "bit",
                      "md5", "des56", "ltn12", "mime", "socket", "socket.ftp", "socket.headers",
                      "socket.http", "socket.mbox", "socket.smtp", "socket.tp", "socket.url"} do
    local ok, module = pcall(require, name)
    if ok then
        startup.modules[name] = module
    else
        startup.errors[#startup.errors + 1] = name .. ": " .. tostring(module)
    end
end

-- A call back into native code through luaVarn while starting.
startup.appVersion = World:getInstance():getAppVersion()
startup.packagePath = package.path

package.path = os.getenv("VARN_LUA_TEST_LIB") .. "/?.lua;" .. package.path
local T = require "testlib"

function onGameStart()
    startup.gameStarts = startup.gameStarts + 1
    T.runFile(os.getenv("VARN_LUA_TEST"))
end
