-- A screen read from a layout file through CCBProxyExt with an owner table:
-- members, callbacks, the custom values, a timeline, and a scripted drag.
local T = require "testlib"

local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)

local owner = {}
function owner:onShown(sender)
    self.shown = (self.shown or 0) + 1
    self.sender = sender
end

local proxy = CCBProxyExt:create()
local reader = proxy:createCCBReader()
local root = proxy:readCCBFromFile("layouts/panel.layout", reader, owner)
local manager = reader:getAnimationManager()
local completed

T.test("the owner receives the members, the list is a CCScrollViewExt", function()
    T.ok(root, "a root node")
    T.eq(#reader:getErrors(), 0, "errors")
    T.ok(owner.panel and owner.list and owner.entry0 and owner.entry9, "members")
    T.eq(owner.list:getViewSize().height, 200, "the view size from contentSize")
    T.ok(owner.list.getTouchRect ~= nil, "CCScrollViewExt's functions")
    T.eq(owner.list:getContentSize().height, 1000, "the container's size")
    T.eq(owner.entry9:getTag(), 9)
    local title = manager:getCustomProperties(owner.panel):objectForKey("title")
    T.eq(title:getStringValue(), "Quests")
    T.eq(reader:getOwnerCallbackNames()[1], "onShown")
end)

T.test("timelines by name", function()
    T.eq(CheckTimeline(manager, "in"), true)
    T.eq(CheckTimeline(manager, "out"), false)
    T.eq(GetTimelineDuration(manager, "in"), 0.5)
    T.eq(GetTimelineDuration(manager, "out"), 0)
end)

T.test("bad calls raise clear errors", function()
    T.raises(function() proxy:readCCBFromFile(3, reader, owner, 4) end, "error in function 'readCCBFromFile'")
    T.raises(function() proxy:readCCBFromFile("x.layout", owner) end, "argument #3")
    T.eq(proxy:readCCBFromFile("layouts/missing.layout", reader, owner), nil)
    T.ok(reader:getErrors()[1]:find("cannot read the layout file 'layouts/missing.layout'", 1, true), "reported")
end)

-- An owner whose member assignment replaces or drops the list's loader in
-- the middle of the list. Each read runs a frame after its reader (and the
-- loader the reader registered) was made, so the library holds the only
-- reference to the loader.
local library = NodeLoaderLibrary:sharedNodeLoaderLibrary()
local replacements = {
    {"a new reader", function() CCBProxyExt:create():createCCBReader() end},
    {"the loader unregistered", function() library:unregisterNodeLoader("ScrollView") end},
}
for i, r in ipairs(replacements) do
    local how, act = r[1], r[2]
    local p, reader
    T.later(2 * i - 1, function()
        p = CCBProxyExt:create()
        reader = p:createCCBReader()
        p:retain()
        reader:retain()
    end, "a reader for the next frame: " .. how)
    T.later(2 * i, function()
        local calls = 0
        local o = setmetatable({}, {__newindex = function(t, k, v)
            rawset(t, k, v)
            if k == "entry0" then calls = calls + 1; act() end
        end})
        local list = p:readCCBFromFile("layouts/reentrant.layout", reader, o)
        T.eq(calls, 1, "calls")
        T.ok(list and o.list, "the list")
        -- the properties after the container still reach the list's loader
        T.eq(o.list:getDirection(), 1, "direction")
        T.eq(o.list:isBounceable(), false, "bounces")
        p:createCCBReader()  -- registers the list's loader again
        T.ok(library:getNodeLoader("ScrollView"), "the loader is back")
        reader:release()
        p:release()
    end, "an owner that changes the list's loader during the read: " .. how)
end

-- Read again for the timeline and the drag (the failed read above left the reader's manager in place).
root = proxy:readCCBFromFile("layouts/panel.layout", reader, owner)
manager = reader:getAnimationManager()
scene:addChild(root)
manager:registerScriptHandler(function(name) completed = name end)
manager:runAnimationsForSequenceNamed("in")

T.later(2, function()
    local y = owner.panel:getPositionY()
    T.ok(y > -300 and y < 300, "the panel is on its way in")
    T.eq(owner.shown, nil, "no callback yet")
end, "the timeline runs")

local list = owner.list
local startY
T.later(45, function()
    T.eq(owner.panel:getPositionY(), 300, "the panel arrived")
    T.eq(owner.shown, 1, "onShown once")
    T.eq(completed, "in", "completion reported")
    -- Show the top of the list, then drag it up by 60.
    list:setContentOffset(list:minContainerOffset())
    startY = list:getContentOffset().y
    T.eq(startY, -800)
    T.eq(list:isNodeFullyVisible(owner.entry0), true)
    T.eq(list:isNodeFullyVisible(owner.entry9), false)
    T.ok(director:injectTouch("began", 1, Point(500, 400)), "touch began")
    director:injectTouch("moved", 1, Point(500, 410))
    director:injectTouch("moved", 1, Point(500, 470))
end, "the timeline ends and the drag starts")

T.later(47, function()
    T.eq(list:getContentOffset().y, startY + 60, "dragged")
    T.eq(list:isDragging(), true)
    director:injectTouch("ended", 1, Point(500, 470))
end, "the drag scrolls")

T.later(120, function()
    T.ok(list:getContentOffset().y > startY + 60, "decelerated further")
    T.eq(list:isBouncing(), false)
    T.eq(isScrollViewNodeVisible(list, owner.entry0, Point(0, 0)), list:isNodeVisible(owner.entry0))
end, "the list settles")
