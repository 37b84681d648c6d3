-- The demo's visual effects, in the right column of the screen (x 856 to
-- 1136, below the top band): a frosted capture of the scene behind a panel,
-- a blade trail following a scripted swipe, an arrow flying a curve that it
-- faces, a version 1.2 actor whose effect parts play a combined effect
-- (fx/com/burst, made by varn-atlas --effect), and a row of stars on a clock
-- of their own running at half speed below a row on the game's clock.
local M = {}

local director = Director:getInstance()

local function forever(...)
    return RepeatForever:create(Sequence:create(...))
end

-- A frosted copy of the part of the scene behind the panel, taken once the
-- scene has run for a moment (the capture draws the scene off screen).
local function addFrostedPanel(layer)
    local x, y, w, h = 880, 420, 240, 100
    layer:runAction(Sequence:create(DelayTime:create(0.5), CallFunc:create(function()
        local frosted = captureScreenBlur(12, 2)
        if not frosted then return end
        -- the blurred picture is held bottom row first and shown flipped,
        -- so the panel's rectangle is taken in screen rows from the bottom
        local glass = Sprite:createWithTexture(frosted:getTexture(), Rect:new(x, y, w, h))
        glass:setFlippedY(true)
        glass:setPosition(x + w / 2, y + h / 2)
        glass:setColor(Color3B(225, 235, 255))
        layer:addChild(glass, 20)
    end)))
end

-- A swipe drawn back and forth along a wave; each pass ends by retracting.
local function addBlade(layer)
    local blade = CCBlade:create(32)
    blade:setTexture(TextureCache:getInstance():addImage("res/blade.png"))
    blade:set_width(14)
    layer:addChild(blade, 21)
    local t, swipe, period = 0, 0.75, 1.25
    director:getScheduler():scheduleScriptFunc(function(dt)
        t = t + dt
        local pass = t % period
        if pass < swipe then
            local x = 885 + pass / swipe * 230
            blade:push(Point(x, 365 + 28 * math.sin(pass / swipe * 7)))
        elseif pass - dt < swipe then
            blade:reset()  -- retracts, then takes the next swipe
        end
    end, 0, false)
end

-- An arrow (the gem, its point to the right) flying a curve it faces.
local function addArrow(layer)
    local arrow = Sprite:createWithSpriteFrameName("gem.png")
    arrow:setScale(0.8)
    layer:addChild(arrow, 21)
    local config = BezierConfig:new(Point(230, 0), Point(115, 140), Point(0, 0))
    arrow:runAction(forever(CallFunc:create(function() arrow:setPosition(885, 250) end),
                            CCArrowBezier:create(1.4, config), DelayTime:create(0.2)))
end

-- A version 1.2 actor: its two effect parts play the burst, one with a
-- wrap-around to the first frame.
local function addCaster(layer)
    local caster = CCAniNode:create("fx/caster", function() end, true, false, -1, -1)
    if not caster then return end
    caster:setPosition(1075, 70)
    caster:setScale(1.6)
    layer:addChild(caster, 21)
    local function again() caster:play("cast", again, function() end) end
    again()
end

-- Two rows of stars running the same actions: the upper on the game's
-- clock, the lower on a CCSchedulerExt ticked at half speed.
local function addClocks(layer)
    local clock = CCSchedulerExt:create()
    director:getScheduler():scheduleScriptFunc(function(dt) clock:onCallUpdate(dt * 0.5) end, 0, false)
    for row = 0, 1 do
        for i = 0, 2 do
            local star = Sprite:createWithSpriteFrameName("star.png")
            star:setScale(0.55)
            star:setPosition(890 + i * 45, 105 - row * 60)
            if row == 1 then
                star:setScheduler(clock)
                star:setActionManager(clock:getActionManager())
            end
            layer:addChild(star, 21)
            star:runAction(RepeatForever:create(RotateBy:create(2, 360)))
            star:runAction(forever(MoveBy:create(0.8, Point(0, 18)), MoveBy:create(0.8, Point(0, -18))))
        end
    end
end

function M.add(layer)
    addFrostedPanel(layer)
    addBlade(layer)
    addArrow(layer)
    addCaster(layer)
    addClocks(layer)
end

return M
