-- The render benchmark as a game: sprites of one atlas (res/atlas.plist,
-- drawn by the build) spread over plain layers, every one moved and turned
-- from Lua each frame. Run with --stats: varn-run prints the frame's draw
-- calls, batches and culled quads and the time per frame every 60 frames.
-- Environment:
--   VARN_BENCH_SPRITES      how many sprites (default 2000)
--   VARN_BENCH_BATCH_NODE=1 all of them in one sprite batch node instead
--   VARN_BENCH_BATCHING=0   the renderer's batching off (a call per sprite)
local director = Director:getInstance()
local count = tonumber(os.getenv("VARN_BENCH_SPRITES") or "") or 2000
local useBatchNode = os.getenv("VARN_BENCH_BATCH_NODE") == "1"

function onGameStart()
    director:setBatchingEnabled(os.getenv("VARN_BENCH_BATCHING") ~= "0")
    SpriteFrameCache:getInstance():addSpriteFramesWithFile("res/atlas.plist")
    local scene = Scene:create()
    local parents = {}
    if useBatchNode then
        local texture = SpriteFrameCache:getInstance():getSpriteFrameByName("star.png"):getTexture()
        parents[1] = SpriteBatchNode:createWithTexture(texture, count)
        scene:addChild(parents[1])
    else
        for i = 1, 4 do
            parents[i] = Layer:create()
            scene:addChild(parents[i])
        end
    end
    local names = { "star.png", "ball.png", "ring.png", "gem.png" }
    local sprites = {}
    for i = 1, count do
        local s = Sprite:createWithSpriteFrameName(names[i % #names + 1])
        s:setScale(0.5)
        parents[i % #parents + 1]:addChild(s)
        sprites[i] = s
    end
    local frame = 0
    director:getScheduler():scheduleScriptFunc(function()
        frame = frame + 1
        for i = 1, count do
            local s = sprites[i]
            s:setPosition((i * 37 + frame * 3) % 1100 + 18, (i * 53 + frame) % 600 + 20)
            s:setRotation((i + frame * 2) % 360)
        end
    end, 0, false)
    director:runWithScene(scene)
    print(string.format("bench game: %d sprites %s, batching %s", count,
                        useBatchNode and "in one batch node" or "under 4 layers",
                        director:isBatchingEnabled() and "on" or "off"))
end

function onGamePause() end
function onGameResume() end
