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
