-- The game's global functions over engine nodes, sprites and actions.
local T = require "testlib"

local hasGL = os.getenv("VARN_LUA_TEST_GL") == "1"
local scene = Scene:create()
Director:getInstance():runWithScene(scene)

T.test("SetNodeZOrder truncates and ignores what is not a node", function()
    local node = Node:create()
    SetNodeZOrder(node, 7.9)
    T.eq(node:getZOrder(), 7)
    SetNodeZOrder(node, -2.5)
    T.eq(node:getZOrder(), -2)
    SetNodeZOrder(Director:getInstance():getScheduler(), 3)  -- an object, not a node: nothing
end)

T.test("callNodeOnEnter runs the node's on-enter callback", function()
    local node = Node:create()
    T.eq(node:isRunning(), false)
    callNodeOnEnter(node)
    T.eq(node:isRunning(), true)
    node:onExit()
end)

T.test("createCCRotateTo turns the two axes separately", function()
    local node = Node:create()
    scene:addChild(node)
    node:runAction(createCCRotateTo(0.1, 30, 60))
    T.later(12, function()
        T.eq(node:getRotationX(), 30)
        T.eq(node:getRotationY(), 60)
    end, "rotate-to reached both angles")
end)

if hasGL then
    T.test("LoadTextureFromFile: the image file, or the cached frame of that name", function()
        local fromFile = LoadTextureFromFile("dot.png")
        T.ok(fromFile and fromFile:getTexture(), "sprite with a texture")
        T.eq(fromFile:getContentSize().width, 4)

        local frame = SpriteFrame:createWithTexture(fromFile:getTexture(), Rect:new(1, 0, 2, 2))
        SpriteFrameCache:getInstance():addSpriteFrame(frame, "dot-frame")
        local fromFrame = LoadTextureFromFile("dot-frame")
        T.eq(fromFrame:getTextureRect():maxX(), 3)
        T.eq(LoadTextureFromFile("missing.png"), nil)
    end)

    T.test("ReplaceSpriteTexture copies texture, rect and rotation and shows the target", function()
        local source = LoadTextureFromFile("dot.png")
        source:setTextureRect(Rect:new(0, 0, 3, 1))
        source:setRotation(45)
        local target = Sprite:create()
        target:setVisible(false)
        ReplaceSpriteTexture(target, source)
        T.eq(target:getTexture(), source:getTexture())
        T.eq(target:getTextureRect():maxX(), 3)
        T.eq(target:getRotation(), 45)
        T.eq(target:isVisible(), true)

        local untouched = Sprite:create()
        untouched:setVisible(false)
        ReplaceSpriteTexture(untouched, Sprite:create())  -- a source without texture: nothing
        T.eq(untouched:isVisible(), false)
    end)

    T.test("SetSpriteShaderProgram takes sprites and leaves other nodes alone", function()
        local sprite = LoadTextureFromFile("dot.png")
        local named = GLProgramCache:getInstance():programForKey("ShaderPositionTextureColor")
        T.ok(named, "the built-in program exists")
        T.eq(sprite:getShaderProgram(), nil)  -- the renderer's sprite program
        SetSpriteShaderProgram(sprite, "ShaderPositionTextureColor")
        T.ok(rawequal(sprite:getShaderProgram(), named), "the sprite carries the named program")
        SetSpriteShaderProgram(sprite, "no such program")
        T.eq(sprite:getShaderProgram(), nil)  -- an unknown key gives the sprite its own back
        SetSpriteShaderProgram(Node:create(), "ShaderPositionTextureColor")  -- not a sprite: nothing
    end)
else
    T.skip("no GL surface: the sprite functions are not exercised")
end
