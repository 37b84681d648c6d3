-- An actor of the test game ("actors/hero": actor.xani converted from its
-- actor.json, an atlas made by varn-atlas) played from script through the
-- real start-up: creation, play with both handlers, the end call-back, and
-- the binding's argument errors.
local T = require "testlib"

local scene = Scene:create()
Director:getInstance():runWithScene(scene)

T.test("an actor plays its action and reports the end once", function()
    local effectParts = 0
    local node = CCAniNode:create("actors/hero", function() effectParts = effectParts + 1 end, true, false, -1, -1)
    T.ok(node, "created from the game's assets")
    T.eq(node:name(), "hero")
    T.eq(node:spriteNum(), 2)
    T.ok(node:isActionExisted("walk"))
    scene:addChild(node)
    local ended, effects = 0, 0
    T.ok(node:play("walk", function() ended = ended + 1 end, function() effects = effects + 1 end))
    T.hold()
    -- 9 frames at 20 fps: 0.45 s, 27 frames of 1/60 s
    T.later(20, function() T.eq(ended, 0, "not before the last frame") end, "no early end")
    T.later(40, function()
        T.eq(ended, 1, "the end call-back")
        T.eq(effects, 0)
        T.release()
    end, "the end call-back")
end)

T.test("argument errors name the function and the argument", function()
    local node = CCAniNode:create("actors/hero", function() end, true, false, -1, -1)
    local err = T.raises(function() node:play("walk", function() end, function() end, 1) end)
    T.ok(err:find("error in function 'play'.\n     argument #5 is 'number'; 'no value' expected.\n", 1, true), err)
    T.raises(function() CCAniNode:create("actors/hero", 1, true, false, -1, -1) end, "error in function 'create'.")
    T.eq(CCAniNode:create("actors/nothing", function() end, true, false, -1, -1), nil)
end)

T.test("the part lists take only parts: anything else is an error at the call", function()
    local node = CCAniNode:create("actors/hero", function() end, true, false, -1, -1)
    scene:addChild(node)
    T.ok(node:play("walk", function() end, function() end))
    local lists = {node:currNodes(), node:sprites(), node:effNodes()}
    local errors, counts = {}, {}
    for i, list in ipairs(lists) do
        counts[i] = list:count()
        errors[#errors + 1] = select(2, pcall(list.addObject, list, Array:create()))
        errors[#errors + 1] = select(2, pcall(list.insertObject, list, String:create("x"), 0))
    end
    errors[#errors + 1] = select(2, pcall(node:nodes().setObject, node:nodes(), Dictionary:create(), "arm"))
    -- Walks every list: a stray object here would be taken for a part.
    node:pause()
    node:resume()
    T.eq(#errors, 7)
    for _, err in ipairs(errors) do T.ok(tostring(err):find("holds only", 1, true), tostring(err)) end
    for i, list in ipairs(lists) do T.eq(list:count(), counts[i], "nothing was added") end
    -- A real part is still taken.
    node:currNodes():addObject(Node:create())
    node:pause()
    node:resume()
    node:removeFromParent()
end)

-- The end call-back runs from inside the pass that steps the actor's parts:
-- whatever it does to the actor, the pass finishes on what is left.
T.test("an end handler may destroy, rebuild or stop its actor", function()
    local cases = {
        {"the actor's parent removed", function(node, parent) parent:removeFromParent() end},
        {"the actor rebuilt", function(node) node:Reload(function() end, -1, -1) end},
        {"the actor's own actions stopped, then played again", function(node)
            node:stopAllActions()
            node:play("walk", function() end, function() end)
        end},
    }
    local ended = {}
    for i, case in ipairs(cases) do
        local parent = Node:create()
        scene:addChild(parent)
        local node = CCAniNode:create("actors/hero", function() end, true, false, -1, -1)
        parent:addChild(node)
        ended[i] = 0
        T.ok(node:play("walk", function()
            ended[i] = ended[i] + 1
            case[2](node, parent)
        end, function() end), case[1])
    end
    T.eq(#ended, #cases)
    T.hold()
    T.later(60, function()
        collectgarbage()
        for i, case in ipairs(cases) do T.eq(ended[i], 1, case[1]) end
        T.release()
    end, "the end call-backs")
end)

T.test("an actor's own actions include its end call-back", function()
    local function actor()
        local node = CCAniNode:create("actors/hero", function() end, true, false, -1, -1)
        scene:addChild(node)
        return node
    end
    local stopped, paused, plain = actor(), actor(), actor()
    local ended = {0, 0, 0}
    for i, node in ipairs({stopped, paused, plain}) do
        T.ok(node:play("walk", function() ended[i] = ended[i] + 1 end, function() end))
    end
    T.eq(plain:numberOfRunningActions(), 1, "the end call-back is counted")
    stopped:stopAllActions()
    T.eq(stopped:numberOfRunningActions(), 0)
    paused:pauseSchedulerAndActions()
    T.hold()
    T.later(40, function()
        T.eq(table.concat(ended, ","), "0,0,1", "only the untouched actor ended")
        T.eq(plain:numberOfRunningActions(), 0)
        paused:resumeSchedulerAndActions()
    end, "held and dropped end call-backs")
    T.later(80, function()
        T.eq(ended[2], 1, "the paused actor ends once resumed")
        for _, node in ipairs({stopped, paused, plain}) do node:removeFromParent() end
        T.release()
    end, "the resumed end call-back")
end)
