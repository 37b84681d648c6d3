-- Labels and buttons of a layout file read through CCBProxyExt with an owner
-- table: the label's text and colour, and a real touch on the button calling
-- the owner's functions with the button as sender.
local T = require "testlib"

local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)

local owner = { calls = {} }
function owner:onPress(sender) self.calls[#self.calls + 1] = "press " .. sender:getTag() end
function owner:onGo(sender)
    self.calls[#self.calls + 1] = "go " .. sender:getTag()
    self.sender = sender
end

local proxy = CCBProxyExt:create()
local reader = proxy:createCCBReader()
local root = proxy:readCCBFromFile("layouts/widgets.layout", reader, owner)
scene:addChild(root)

T.test("the label and the button arrive with their properties", function()
    T.ok(root, "a root node")
    T.eq(#reader:getErrors(), 0, "errors")
    T.eq(owner.title:getString(), "Quest board")
    T.eq(owner.title:getFontSize(), 24)
    local c = owner.title:getColor()
    T.eq(c.r * 65536 + c.g * 256 + c.b, 255 * 65536 + 200 * 256, "the title's colour")
    T.eq(owner.go:getTitleForState(kControlStateNormal), "Go")
    T.eq(owner.go:getTitleForState(kControlStateHighlighted), "Going")
    T.eq(owner.go:getCurrentTitle(), "Go")
    T.eq(owner.go:getContentSize().width, 120)
end)

local centre
T.later(1, function()
    centre = owner.go:convertToWorldSpace(Point(60, 25))
    T.ok(director:injectTouch("began", 5, centre), "the button takes the touch")
    T.eq(owner.calls[1], "press 77", "touchDown")
    T.eq(owner.go:getCurrentTitle(), "Going", "highlighted while pressed")
end, "a press")

T.later(2, function()
    director:injectTouch("ended", 5, centre)
    T.eq(#owner.calls, 2, "one call per event")
    T.eq(owner.calls[2], "go 77", "touchUpInside")
    T.eq(owner.sender, owner.go, "the sender is the button")
    T.eq(owner.go:getCurrentTitle(), "Go")
end, "the release")
