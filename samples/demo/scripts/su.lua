-- Start-up script of the demo game: one scene of sprites from one atlas
-- (res/atlas.plist, drawn by the build), each running actions: moves,
-- turns, scales, tints, fades and the additive colour tween, over a
-- looping tune (res/music.ogg, synthesised by the build).
local director = Director:getInstance()

local function forever(...)
    return RepeatForever:create(Sequence:create(...))
end

-- Knights (actors/knight in data.pkg: frames packed by varn-atlas, the
-- animation converted by varn-xani) walking and striking: sub-actions for
-- the arm swing, speed changes, a mirrored one, one paused mid-stride and
-- the gold-helmet equipment variant; each strike plays the hit sound.
local function addActors(layer)
    local function actor(x, eqp)
        local node = CCAniNode:create("actors/knight", function() end, true, true, eqp, -1)
        node:setPosition(x, 200)
        layer:addChild(node, 5)
        return node
    end
    -- The attack's key frame on the part "eff_hit" (an "eff_" part) calls the effect
    -- handler at the strike: it plays the hit sound.
    local audio = FmodAudioEngine:sharedEngine()
    local function onEffect(name) if name == "eff_hit" then audio:playEffect("res/hit.wav") end end
    local function loop(node, action)
        local function again() node:play(action, again, onEffect) end
        node:play(action, again, onEffect)
    end
    loop(actor(170, 1), "walk")
    local fast = actor(400, 2)
    fast:flipX(true)
    fast:setSpeed(1.6)
    loop(fast, "walk")
    local striker = actor(630, 1)
    striker:Reload(function() end, 2, -1)  -- the gold helmet, same folders and handlers
    loop(striker, "attack")
    local big = actor(860, 1)
    big:setScale(1.3)
    big:setBaseSpeed(0.5)
    loop(big, "attack")
    local paused = actor(1020, 2)
    loop(paused, "walk")
    paused:runAction(Sequence:create(DelayTime:create(0.7), CallFunc:create(function() paused:pause() end)))
end

local function buildScene()
    local frames = SpriteFrameCache:getInstance()
    frames:addSpriteFramesWithFile("res/atlas.plist")
    local size = director:getWinSize()
    local scene = Scene:create()
    local layer = Layer:create()
    scene:addChild(layer)

    -- A faint checkered floor.
    for x = 0, math.ceil(size.width / 64) do
        for y = 0, math.ceil(size.height / 64) do
            local tile = Sprite:createWithSpriteFrameName("tile.png")
            tile:setPosition(x * 64 + 32, y * 64 + 32)
            tile:setOpacity(50)
            layer:addChild(tile, -1)
        end
    end

    -- Stars turning in a row, each tinted in turn.
    for i = 0, 7 do
        local star = Sprite:createWithSpriteFrameName("star.png")
        star:setPosition(330 + i * 110, size.height - 130)
        star:runAction(RepeatForever:create(RotateBy:create(2 + i * 0.25, 360)))
        star:runAction(forever(TintTo:create(1, Color3B(255, 120, 60)), TintTo:create(1, Color3B(255, 255, 255))))
        layer:addChild(star)
    end

    -- Balls moving back and forth and pulsing.
    for i = 0, 5 do
        local ball = Sprite:createWithSpriteFrameName("ball.png")
        ball:setPosition(330 + i * 150, size.height / 2)
        ball:runAction(forever(MoveBy:create(1 + i * 0.2, Point(0, 120)), MoveBy:create(1 + i * 0.2, Point(0, -120))))
        ball:runAction(forever(ScaleTo:create(0.5, 1.3), ScaleTo:create(0.5, 1)))
        layer:addChild(ball)
    end

    -- Rings glowing through the additive colour and fading.
    for i = 0, 3 do
        local ring = Sprite:createWithSpriteFrameName("ring.png")
        ring:setPosition(400 + i * 200, 140)
        ring:setScale(1.5)
        ring:runAction(forever(ColorTransformTo:create(1, Color4B(255, 255, 255, 255), Color4F(120, 0, 160, 0)),
                               ColorTransformTo:create(1, Color4B(255, 255, 255, 160), Color4F(0, 0, 0, 0))))
        layer:addChild(ring)
    end

    -- Gems: packed turned in the atlas, shown upright (red half on the left).
    for i = 0, 1 do
        local gem = Sprite:createWithSpriteFrameName("gem.png")
        gem:setPosition(80 + i * 976, 140)
        gem:setScale(2)
        layer:addChild(gem)
    end

    addActors(layer)
    require("fx_demo").add(layer)  -- the visual effects, in the right column
    require("quest_panel").add(layer)
    require("ui_demo").add(layer)
    return scene
end

function onGameStart()
    director:runWithScene(buildScene())
    FmodAudioEngine:sharedEngine():playBackgroundMusic("res/music.ogg", true)
end

function onGamePause() end
function onGameResume() end
