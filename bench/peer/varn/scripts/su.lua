-- The peer benchmark's scenes for varn (love/main.lua draws the same ones
-- for LÖVE; run.py runs both). The scene comes from VARN_PEER_SCENE:
--   sprites        2,000 moving sprites of one texture, set from Lua every frame
--   mixed          2,000 moving atlas sprites of 3 textures, 20 animated
--                  sprites, 200 shapes, a clipped list of 30 entries, 50 labels
--   mixed500       the same with 500 moving sprites
--   shapes         2,000 circles and rectangles drawn from Lua every frame
--   labels_change  500 labels whose text changes every frame
--   labels_static  1,000 static labels
--   empty          nothing but the cleared frame (the fixed cost of a frame)
-- Frame times come from the runner's --stats lines (main-thread CPU from
-- CLOCK_THREAD_CPUTIME_ID, after glFinish).
local director = Director:getInstance()
local sceneName = os.getenv("VARN_PEER_SCENE") or "sprites"
local FONT = "res/font.ttf"
local FRAMES = { { 1, 1 }, { 67, 1 }, { 133, 1 }, { 1, 67 } }  -- the atlas's 64 x 64 frames

local function texture(i) return TextureCache:getInstance():addImage("res/atlas" .. i .. ".png") end

local function frameSprite(tex, f)
    return Sprite:createWithTexture(tex, Rect(FRAMES[f][1], FRAMES[f][2], 64, 64))
end

-- `count` sprites moved and turned every frame; `textures` of them in
-- contiguous runs (one layer each).
local function movingSprites(scene, count, textures, step)
    local sprites = {}
    local layers = {}
    for t = 1, textures do
        layers[t] = Layer:create()
        scene:addChild(layers[t])
    end
    for i = 1, count do
        local t = math.floor((i - 1) * textures / count) + 1
        local s = frameSprite(texture(t - 1), i % 4 + 1)
        s:setScale(0.5)
        layers[t]:addChild(s)
        sprites[i] = s
    end
    step[#step + 1] = function(frame)
        for i = 1, count do
            local s = sprites[i]
            s:setPosition((i * 37 + frame * 3) % 1100 + 18, (i * 53 + frame) % 600 + 20)
            s:setRotation((i + frame * 2) % 360)
        end
    end
end

local function textOf(n)
    local chars = {}
    for i = 0, 19 do chars[#chars + 1] = string.char(33 + (n * 7 + i * 13) % 90) end
    return table.concat(chars)
end

local function labels(parent, count, changing, step)
    local list = {}
    for i = 1, count do
        local label = LabelTTF:create(textOf(i), FONT, 14)
        label:setPosition((i * 37) % 1000 + 70, (i * 53) % 600 + 20)
        parent:addChild(label)
        list[i] = label
    end
    if changing then
        local texts = {}
        for n = 0, 63 do texts[n] = textOf(n) end
        step[#step + 1] = function(frame)
            for i = 1, count do list[i]:setString(texts[(i + frame) % 64]) end
        end
    end
end

local function mixed(scene, count, step)
    movingSprites(scene, count, 3, step)
    -- 20 sprites cycling through four frames, a frame every 0.1 s
    local frames = {}
    for f = 1, 4 do
        frames[f] = SpriteFrame:createWithTexture(texture(0), Rect(FRAMES[f][1], FRAMES[f][2], 64, 64))
    end
    for i = 1, 20 do
        local s = Sprite:createWithSpriteFrame(frames[1])
        s:setPosition(60 + i * 50, 580)
        s:runAction(RepeatForever:create(Animate:create(Animation:createWithSpriteFrames(frames, 0.1))))
        scene:addChild(s)
    end
    -- 200 shapes
    local shapes = DrawNode:create()
    for i = 1, 100 do
        local x, y = (i * 71) % 1080 + 28, (i * 43) % 580 + 30
        shapes:drawSolidCircle(Point(x, y), 12, 0, 16, Color4F(0.2, 0.6, 1, 0.8))
        shapes:drawSolidRect(Point(x + 20, y), Point(x + 44, y + 18), Color4F(1, 0.4, 0.2, 0.8))
    end
    scene:addChild(shapes)
    -- a clipped list of 30 entries, 28 pixels apart, in a 300 x 240 view
    local view = ScrollView:create(Size(300, 240))
    view:setPosition(780, 300)
    local container = view:getContainer()
    for i = 1, 30 do
        local y = (30 - i) * 28 + 14
        local bar = frameSprite(texture(1), 4)
        bar:setScaleX(4.5)
        bar:setScaleY(0.4)
        bar:setPosition(150, y)
        container:addChild(bar)
        local label = LabelTTF:create("Entry " .. i, FONT, 14)
        label:setPosition(150, y)
        container:addChild(label)
    end
    view:setContentSize(Size(300, 30 * 28))
    scene:addChild(view)
    labels(scene, 50, false, step)
end

local function shapesFromLua(scene, step)
    local node = DrawNode:create()
    scene:addChild(node)
    step[#step + 1] = function(frame)
        node:clear()
        for i = 1, 1000 do
            local x, y = (i * 37 + frame * 3) % 1100 + 18, (i * 53 + frame) % 600 + 20
            node:drawSolidCircle(Point(x, y), 8, 0, 16, Color4F((i % 5) / 5, 0.5, 1, 1))
            node:drawSolidRect(Point(y, x % 600), Point(y + 14, x % 600 + 10), Color4F(1, (i % 7) / 7, 0.3, 1))
        end
    end
end

function onGameStart()
    local scene = Scene:create()
    local step = {}
    if sceneName == "sprites" then movingSprites(scene, 2000, 1, step)
    elseif sceneName == "mixed" then mixed(scene, 2000, step)
    elseif sceneName == "mixed500" then mixed(scene, 500, step)
    elseif sceneName == "shapes" then shapesFromLua(scene, step)
    elseif sceneName == "labels_change" then labels(scene, 500, true, step)
    elseif sceneName == "labels_static" then labels(scene, 1000, false, step)
    elseif sceneName == "empty" then
    else error("unknown scene " .. sceneName) end
    local frame = 0
    director:getScheduler():scheduleScriptFunc(function()
        frame = frame + 1
        for _, f in ipairs(step) do f(frame) end
    end, 0, false)
    director:runWithScene(scene)
    print("peer scene: " .. sceneName)
end

function onGamePause() end
function onGameResume() end
