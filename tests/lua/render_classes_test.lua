-- The render classes from scripts: batch nodes, frame animations, render
-- textures, programs, and the renderer's statistics and switches.
local T = require "testlib"

local hasGL = os.getenv("VARN_LUA_TEST_GL") == "1"
local director = Director:getInstance()

T.test("bad values are reported like bad arguments", function()
    T.raises(function() Sprite:create():setBlendFunc(5, GL_ONE) end, "'GL blend factor' expected")
    T.raises(function() RenderTexture:create(8, 8, 9) end, "'pixel format 0..7' expected")
    T.raises(function() SpriteBatchNode:create() end, "error in function 'create'")
    T.eq(Animate:create(nil), nil)
end)

T.test("animations by name", function()
    local cache = AnimationCache:getInstance()
    local animation = Animation:create()
    animation:setDelayPerUnit(0.25)
    animation:setLoops(2)
    cache:addAnimation(animation, "walk")
    T.eq(cache:getAnimation("walk"), animation)
    T.eq(cache:getAnimation("run"), nil)
    T.eq(Animate:create(animation):getAnimation(), animation)
    cache:removeAnimation("walk")
    T.eq(cache:getAnimation("walk"), nil)
end)

if not hasGL then
    T.skip("no GL surface: the drawing classes are not exercised")
    return
end

local texture = TextureCache:getInstance():addImage("dot.png")
local scene = Scene:create()
director:runWithScene(scene)

-- The drawing checks count the whole frame's draws: each runs alone, one
-- after the other, on an emptied scene.
local stages = {}
local function stage(name, fn) stages[#stages + 1] = { name = name, fn = fn } end
local function runStages(i)
    if i > #stages then return end
    T.later(1, function()
        scene:removeAllChildren()
        stages[i].fn(function(frames) T.later(frames, function() runStages(i + 1) end, "next stage") end)
    end, stages[i].name)
end

stage("a batch node and plain sprites of its texture draw in one call; what is outside is culled", function(done)
    local batch = SpriteBatchNode:createWithTexture(texture, 8)
    T.eq(batch:getCapacity(), 8)
    for i = 1, 5 do
        local s = Sprite:createWithTexture(texture)
        s:setPosition(i * 10, 10)
        batch:addChild(s)
    end
    scene:addChild(batch)
    for i = 1, 10 do
        local s = Sprite:createWithTexture(texture)
        s:setPosition(i * 10, 40)
        scene:addChild(s)
    end
    local away = Sprite:createWithTexture(texture)
    away:setPosition(-100, 40)
    scene:addChild(away)
    T.later(2, function()
        local stats = director:getRenderStats()
        T.eq(batch:getLastQuadCount(), 5, "quads of the batch node")
        T.eq(stats.commands, 12, "commands")
        T.eq(stats.drawCalls, 1, "draw calls")
        T.eq(stats.batches, 1, "batches")
        T.eq(stats.culled, 1, "culled")
        T.eq(director:getDrawCalls(), 1)
        director:setBatchingEnabled(false)
        director:setCullingEnabled(false)
    end, "one draw call")
    T.later(4, function()
        local stats = director:getRenderStats()
        T.eq(stats.drawCalls, 12, "draw calls unbatched")
        T.eq(stats.culled, 0, "culled with culling off")
        T.eq(director:isCullingEnabled(), false)
        director:setBatchingEnabled(true)
        director:setCullingEnabled(true)
    end, "one draw call per command with batching off")
    done(4)
end)

stage("programs from scripts: their own uniforms, the cache, the sprites that use them", function(done)
    local vertex = [[#version 100
attribute vec4 a_position; attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix; varying vec2 v_t;
void main() { gl_Position = u_MVPMatrix * a_position; v_t = a_texCoord; }]]
    local fragment = [[#version 100
precision mediump float; varying vec2 v_t; uniform sampler2D u_texture; uniform vec4 u_tint;
void main() { gl_FragColor = u_tint * texture2D(u_texture, v_t); }]]
    T.eq(GLProgram:createWithSources(vertex, "not a shader"), nil)
    local program = GLProgram:createWithSources(vertex, fragment)
    program:bindStandardAttributes()
    T.eq(program:link(), true)
    program:updateUniforms()
    T.eq(program:isLinked(), true)
    T.eq(program:hasOwnUniforms(), true)
    local tint = program:uniformLocation("u_tint")
    T.ok(tint >= 0, "uniform found")
    program:setUniform4f(tint, 1, 0, 0, 1)
    local cache = GLProgramCache:getInstance()
    cache:addProgram(program, "tinted")
    T.eq(cache:programForKey("tinted"), program)
    for i = 1, 3 do
        local s = Sprite:createWithTexture(texture)
        s:setShaderProgram(program)
        s:setPosition(i * 10, 100)
        scene:addChild(s)
        T.eq(s:getShaderProgram(), program)
    end
    T.later(2, function()
        T.eq(director:getRenderStats().drawCalls, 3, "one call per sprite of a program with its own uniforms")
        cache:removeProgram("tinted")
        T.eq(cache:programForKey("tinted"), nil)
    end, "drawn alone")
    done(2)
end)

stage("Animate shows the frames in turn, frames added after it was made included", function(done)
    local frames = {}
    for i = 0, 2 do frames[#frames + 1] = SpriteFrame:createWithTexture(texture, Rect:new(i, 0, 1, 1)) end
    local animation = Animation:createWithSpriteFrames({ frames[1] }, 0.2)
    local animate = Animate:create(animation)
    animation:addSpriteFrame(frames[2])
    animation:addSpriteFrame(frames[3])
    T.eq(animation:getTotalDelayUnits(), 3)
    local sprite = Sprite:createWithSpriteFrame(frames[1])
    scene:addChild(sprite)
    sprite:runAction(animate)
    -- 0.2 s of action for three frames: the second from 1/15 s, the last at the end.
    -- (The frames live while the action holds the animation: compare the rectangles.)
    local function shown() return sprite:getTextureRect().origin.x end
    T.later(7, function() T.eq(shown(), 1, "second frame") end, "second frame")
    T.later(16, function() T.eq(shown(), 2, "last frame") end, "last frame")
    done(16)
end)

runStages(1)

T.test("a render texture keeps what was drawn and saves it below the writable path only", function()
    local rt = RenderTexture:create(16, 16, 0)
    T.eq(rt:getPixelFormat(), 0)
    T.ok(rt:getSprite(), "sprite")
    T.eq(rt:getSprite():getTexture(), rt:getTexture())
    rt:beginWithClear(0, 0, 1, 1)
    rt:endToLua()
    local dot = Sprite:createWithTexture(texture)
    dot:setPosition(8, 8)
    rt:drawNode(dot)
    T.eq(rt:saveToFile("rt.png"), true)
    local saved = io.open(FileUtils:getInstance():getWritablePath() .. "rt.png", "rb")
    T.ok(saved, "file written")
    T.eq(saved:read(4), "\137PNG")
    saved:close()
    for _, name in ipairs{ "../rt.png", "/tmp/rt.png", "a/../../rt.png", "", "a//b.png" } do
        T.eq(rt:saveToFile(name), false, name)
    end
end)

T.test("blend functions read back", function()
    local s = Sprite:createWithTexture(texture)
    s:setBlendFunc(GL_SRC_ALPHA, GL_ONE)
    local src, dst = s:getBlendFunc()
    T.eq(src, GL_SRC_ALPHA)
    T.eq(dst, GL_ONE)
    local batch = SpriteBatchNode:create("dot.png")
    batch:setBlendFunc(GL_ONE, GL_ZERO)
    T.eq(select(2, batch:getBlendFunc()), GL_ZERO)
end)
