-- The demo's text, input and drawing nodes: across the top a title and a
-- score (TrueType, stroked and shadowed), a line of Chinese and a bitmap
-- counter ticking every second; down the left a button (each click scores),
-- an edit box, a clipped panel and a few drawn shapes.
local M = {}

local BOLD = "fonts/DejaVuSans-Bold.ttf"
local CJK = "fonts/wqy-microhei.ttc"

local function topBand(layer, size)
    local title = LabelTTF:create("varn", BOLD, 44)
    title:setPosition(size.width / 2, 608)
    title:setFontFillColor(Color3B(255, 220, 90))
    title:enableStroke(Color3B(90, 30, 0), 3)
    title:enableShadow(Size(3, -3), 0.6)
    layer:addChild(title, 10)

    local score = LabelTTF:create("Score 0", BOLD, 30)
    score:setAnchorPoint(Point(1, 0.5))
    score:setPosition(size.width - 24, 610)
    score:enableStroke(Color3B(0, 0, 0), 2)
    score:enableShadow(Size(2, -2), 0.5)
    layer:addChild(score, 10)

    local chinese = LabelTTF:create("你好，世界！欢迎来到游戏", CJK, 26)
    chinese:setPosition(size.width / 2, 560)
    chinese:setColor(Color3B(200, 240, 255))
    layer:addChild(chinese, 10)

    -- The counter's font is baked from DejaVu by varn-font and read from data.pkg.
    local counter = LabelBMFont:create("00:00", "res/fonts/counter.fnt")
    if counter then
        counter:setAnchorPoint(Point(0, 0.5))
        counter:setPosition(24, 606)
        counter:setColor(Color3B(120, 255, 140))
        layer:addChild(counter, 10)
        local seconds = 0
        counter:runAction(RepeatForever:create(Sequence:create(DelayTime:create(1), CallFunc:create(function()
            seconds = seconds + 1
            counter:setString(string.format("%02d:%02d", math.floor(seconds / 60) % 100, seconds % 60))
        end))))
    end
    return score
end

local function leftColumn(layer, score)
    -- A button: each click in the window scores ten and flashes its title.
    local points = 0
    local background = Scale9Sprite:createWithSpriteFrameName("ball.png", Rect(24, 24, 16, 16))
    background:setColor(Color3B(60, 120, 220))
    local button = ControlButton:create(LabelTTF:create("Click me", BOLD, 22), background)
    button:setPreferredSize(Size(200, 48))
    button:setTitleForState("Pressed!", kControlStateHighlighted)
    button:setTitleColorForState(Color3B(255, 255, 120), kControlStateHighlighted)
    button:setPosition(140, 505)
    button:registerControlEventHandler(function()
        points = points + 10
        score:setString("Score " .. points)
    end, kControlEventTouchUpInside)
    layer:addChild(button, 10)

    -- An edit box: a click opens the keyboard; return greets the name.
    local boxBackground = Scale9Sprite:createWithSpriteFrameName("ball.png", Rect(24, 24, 16, 16))
    boxBackground:setColor(Color3B(70, 70, 80))
    local box = EditBox:create(Size(240, 40), boxBackground)
    box:setPosition(140, 448)
    box:setPlaceHolder("Type your name")
    box:setMaxLength(16)
    box:setReturnType(kKeyboardReturnTypeDone)
    local greeting = LabelTTF:create("", BOLD, 18)
    greeting:setPosition(140, 412)
    layer:addChild(greeting, 10)
    box:registerScriptEditBoxHandler(function(event, sender)
        if event == "return" then greeting:setString("Hello, " .. sender:getText() .. "!") end
    end)
    layer:addChild(box, 10)

    -- A clipped panel: stripes sliding under a round stencil.
    local stencil = DrawNode:create()
    stencil:drawDot(Point(0, 0), 46, Color4F(1, 1, 1, 1))
    local panel = ClippingNode:create(stencil)
    panel:setPosition(62, 300)
    local stripes = DrawNode:create()
    for i = -8, 8 do
        local x = i * 24
        stripes:drawPolygon({Point(x, -60), Point(x + 12, -60), Point(x + 42, 60), Point(x + 30, 60)},
            Color4F(1, 0.5 + (i % 2) * 0.4, 0.2, 1), 0, Color4F(0, 0, 0, 0))
    end
    stripes:runAction(RepeatForever:create(Sequence:create(MoveBy:create(1.5, Point(48, 0)), MoveBy:create(0, Point(-48, 0)))))
    panel:addChild(stripes)
    local caption = LabelTTF:create("clip", BOLD, 20)
    caption:enableStroke(Color3B(0, 0, 0), 2)
    panel:addChild(caption, 1)
    layer:addChild(panel, 10)

    -- Shapes along the bottom of the column.
    local shapes = DrawNode:create()
    shapes:drawPolygon({Point(14, 20), Point(70, 20), Point(84, 60), Point(42, 92), Point(0, 60)},
        Color4F(0.3, 0.8, 1, 0.8), 2, Color4F(1, 1, 1, 1))
    shapes:setLineWidth(3)
    shapes:drawCubicBezier(Point(96, 20), Point(120, 100), Point(150, -20), Point(176, 70), 24, Color4F(1, 0.9, 0.2, 1))
    shapes:drawSegment(Point(100, 90), Point(170, 90), 4, Color4F(1, 0.4, 0.6, 1))
    shapes:drawTriangle(Point(220, 230), Point(272, 230), Point(246, 280), Color4F(0.6, 1, 0.4, 1))
    layer:addChild(shapes, 10)
    local ring = CircleShape:create(30)
    ring:setPosition(236, 56)
    ring:setLineColor(Color4F(1, 1, 1, 1))
    ring:setLineWidth(3)
    ring:setLineStipple(0x0F0F)
    ring:setLineStippleFactor(2)
    ring:setLineStippleEnabled(true)
    ring:runAction(RepeatForever:create(RotateBy:create(4, 360)))
    layer:addChild(ring, 10)
    local square = RectShape:create(Size(30, 30), true)
    square:setPosition(236, 56)
    square:setLineColor(Color4F(1, 0.3, 0.3, 0.9))
    layer:addChild(square, 10)
end

function M.add(layer)
    local size = Director:getInstance():getWinSize()
    leftColumn(layer, topBand(layer, size))
end

return M
