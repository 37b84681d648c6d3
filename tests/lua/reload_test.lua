-- reloadScriptSystem from inside a Lua call returns at once; on the next
-- tick the Lua state is rebuilt, "su" runs again and onGameStart is called
-- on the new state. Objects and script entries of the old state must not
-- reach into it afterwards.
local T = require "testlib"

if T.unstash("reload") == nil then
    T.test("reloadScriptSystem returns before the state is rebuilt", function()
        local scene = Scene:create()
        Director:getInstance():runWithScene(scene)
        for i = 1, 3 do scene:addChild(Node:create()) end  -- tracked by this state
        -- Counts its ticks where the next state can see them.
        local ticks = 0
        Director:getInstance():getScheduler():scheduleScriptFunc(function()
            ticks = ticks + 1
            T.stash("oldTicks", tostring(ticks))
        end, 0, false)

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

    T.test("the old state's nodes live on in the scene and can go", function()
        local scene = Director:getInstance():getRunningScene()
        T.eq(scene:getChildrenCount(), 3)
        scene:removeAllChildren()
        T.eq(scene:getChildrenCount(), 0)
    end)

    local ticksAtRestart = T.unstash("oldTicks")
    T.later(3, function()
        T.eq(T.unstash("oldTicks"), ticksAtRestart, "no tick of the old state's entry after the restart")
    end, "old script entries are gone")
end
