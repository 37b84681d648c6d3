-- reloadScriptSystem from inside a Lua call returns at once; on the next
-- tick the Lua state is rebuilt, "su" runs again and onGameStart is called
-- on the new state.
local T = require "testlib"

if T.unstash("reload") == nil then
    T.test("reloadScriptSystem returns before the state is rebuilt", function()
        survivor = "old state"
        T.stash("reload", "requested")
        World:getInstance():reloadScriptSystem()
        -- still the same state: the restart waits for the next tick
        T.eq(survivor, "old state")
    end)
    -- Reached only if the restart never happens.
    T.later(30, function() T.fail("the Lua state was not rebuilt") end, "restart")
else
    T.test("the new state knows nothing of the old one", function()
        T.eq(T.unstash("reload"), "requested")
        T.eq(survivor, nil)
        T.eq(startup.gameStarts, 1, "onGameStart on the new state")
        T.eq(#startup.errors, 0, "modules after the restart")
        T.eq(World:getInstance():getAppVersion(), 10203)
    end)
end
