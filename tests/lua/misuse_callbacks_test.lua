-- Calls into scripts that the host makes in the middle of its own work. A
-- handler may destroy what the host is using (the object reporting, its
-- target, its parent, its clock, the scene), call back into what delivered
-- it, raise or yield. Each case must end in a Lua error or carry on cleanly:
-- none may crash the host, reach freed memory, hang or lose the error.
local T = require "testlib"

local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)

-- Errors of handlers reach the error handler: recorded here (and passed on).
local reported = {}
local previousHandler = __G__TRACKBACK__
__G__TRACKBACK__ = function(message)
    reported[#reported + 1] = tostring(message)
    if previousHandler then return previousHandler(message) end
end
local function wasReported(text)
    for _, m in ipairs(reported) do
        if m:find(text, 1, true) then return true end
    end
    return false
end

-- A handle whose object may be gone: either it works or it is refused.
local function soundOrRefused(object, what)
    local ok, err = pcall(function() return object:getReferenceCount() end)
    T.ok(ok or tostring(err):find("invalid 'self'", 1, true), what .. ": " .. tostring(err))
end

local function node(parent)
    local n = Node:create()
    if parent then parent:addChild(n) end
    return n
end

-- Runs fn after `frames` frames (so that the objects made before it have
-- left the autorelease pool and are owned by the tree alone).
local function after(frames, name, fn) T.later(frames, fn, name) end

---------------------------------------------------------------------------
-- One case for each way a host call site used to let go too early.

after(1, "a clock removed from its own entry finishes its tick", function()
    local clock = CCSchedulerExt:create()
    local runs = 0
    clock:scheduleScriptFunc(function()
        runs = runs + 1
        CCSchedulerExt:remove(clock)
    end, 0, false)
    clock:scheduleScriptFunc(function() runs = runs + 1 end, 0, false)
    clock:onCallUpdate(1 / 60)
    T.eq(runs, 2, "both entries ran in the tick that removed the clock")
    T.raises(function() clock:onCallUpdate(1 / 60) end, "invalid 'self'")
end)

local released = Scheduler:create()
released:retain()
after(1, "a scheduler released by its own entry finishes its tick", function()
    local runs = 0
    released:scheduleScriptFunc(function()
        runs = runs + 1
        released:release()  -- the last reference
    end, 0, false)
    released:scheduleScriptFunc(function() runs = runs + 1 end, 0, false)
    released:tick(0.1)
    T.eq(runs, 2)
    T.raises(function() released:tick(0.1) end, "invalid 'self'")
end)

after(1, "a clock ticked from its own entry is refused", function()
    local clock = CCSchedulerExt:create()
    local err, runs = nil, 0
    clock:scheduleScriptFunc(function()
        runs = runs + 1
        local ok, e = pcall(clock.onCallUpdate, clock, 1 / 60)
        err = e
    end, 0, false)
    clock:onCallUpdate(1 / 60)
    T.eq(runs, 1, "the entry ran once, not again inside itself")
    T.ok(err and err:find("already ticking", 1, true), "refused: " .. tostring(err))
    CCSchedulerExt:remove(clock)
    local plain = Scheduler:create()
    plain:scheduleScriptFunc(function()
        local ok, e = pcall(plain.tick, plain, 0.1)
        err = e
    end, 0, false)
    err = nil
    plain:tick(0.1)
    T.ok(err and err:find("already ticking", 1, true), "a scheduler refuses too: " .. tostring(err))
end)

local manager = ActionManager:create()
manager:retain()
local managed = node(scene)
after(1, "an action manager released by its own CallFunc finishes its pass", function()
    local later = 0
    manager:addAction(Sequence:create({
        CallFunc:create(function() manager:release() end),
        CallFunc:create(function() later = later + 1 end),
    }), managed, false)
    manager:update(0.1)
    T.eq(later, 1, "the rest of the sequence ran on the retained manager")
    T.raises(function() manager:update(0.1) end, "invalid 'self'")
    soundOrRefused(managed, "the target")
end)

local clockTarget = node(scene)
after(1, "a clock removed from a CallFunc of its own manager", function()
    local clock = CCSchedulerExt:create()
    local later = 0
    clock:getActionManager():addAction(Sequence:create({
        CallFunc:create(function() CCSchedulerExt:remove(clock) end),
        CallFunc:create(function() later = later + 1 end),
    }), clockTarget, false)
    clock:onCallUpdate(0.1)
    T.eq(later, 1)
    T.raises(function() clock:getActionManager() end, "invalid 'self'")
    soundOrRefused(clockTarget, "the target")
end)

local reentered = node(scene)
after(1, "a manager updated again from one of its CallFuncs refuses", function()
    local own = ActionManager:create()
    local err, moved
    local sequence
    sequence = Sequence:create({
        CallFunc:create(function()
            local ok, e = pcall(own.update, own, 1)
            err = e
            sequence:step(1)  -- the sequence stepped from inside its own step
            sequence:update(1)
        end),
        MoveBy:create(0.5, Point(10, 0)),
    })
    own:addAction(sequence, reentered, false)
    own:update(0.1)
    T.ok(err and err:find("already updating", 1, true), "refused: " .. tostring(err))
    own:update(0.5)
    T.eq(reentered:getPositionX(), 10, "the sequence went on afterwards")
    -- the same through the director's manager
    local errs = {}
    reentered:runAction(Sequence:create({
        CallFunc:create(function(target)
            local ok, e = pcall(function() director:getActionManager():update(1) end)
            errs[#errs + 1] = e
        end),
        DelayTime:create(0.2),
    }))
    T.later(2, function()
        T.eq(#errs, 1)
        T.ok(tostring(errs[1]):find("already updating", 1, true), tostring(errs[1]))
    end, "the director's manager refuses a nested update")
end)

local stepped = MoveBy:create(1, Point(10, 0))
stepped:retain()
local steppedNode = Node:create()
stepped:startWithTarget(steppedNode)
after(2, "an action stepped by hand after its node left", function()
    -- the node's own reference is long gone: the action holds it
    stepped:step(0.5)
    T.eq(stepped:getTarget():getPositionX(), 5)
    stepped:stop()
    T.eq(stepped:getTarget(), nil)
    T.eq(stepped:getOriginalTarget(), nil)
    stepped:step(0.5)  -- no target: nothing happens
    stepped:update(1)
    stepped:release()
end)

local selfReleasing
selfReleasing = Sequence:create({
    CallFunc:create(function() selfReleasing:release() end),  -- its last reference
    MoveBy:create(1, Point(10, 0)),
})
selfReleasing:retain()
local selfReleasingNode = node(scene)
after(1, "an action stepped by hand and released by its own CallFunc", function()
    selfReleasing:startWithTarget(selfReleasingNode)
    selfReleasing:step(0.5)
    T.eq(selfReleasingNode:getPositionX(), 5, "the step ended on the held sequence")
    T.raises(function() selfReleasing:step(0.5) end, "invalid 'self'")
end)

-- A scroll view in a parent of its own, made in an earlier frame.
local function scrollView(parent, x)
    local view = ScrollView:create(Size:new(200, 200), Node:create())
    view:setContentSize(Size:new(200, 2000))
    view:setPosition(Point(x, 100))
    parent:addChild(view)
    return view
end

local flung = scrollView(scene, 400)
local flingRemovals = 0
after(1, "a scroll handler removes its view during a fling", function()
    local flinging = false
    flung:registerScriptHandler(function(sender)
        if flinging then
            flingRemovals = flingRemovals + 1
            sender:removeFromParent()
        end
    end, ScrollView.kScrollViewScroll)
    T.ok(director:injectTouch("began", 31, Point(500, 150)), "the touch began")
    director:injectTouch("moved", 31, Point(500, 160))
    director:injectTouch("moved", 31, Point(500, 220))
    director:injectTouch("moved", 31, Point(500, 280))
    director:injectTouch("ended", 31, Point(500, 280))
    T.eq(flung:isDragging(), false)
    flinging = true
    T.later(3, function()
        T.eq(flingRemovals, 1, "removed by the first report of the fling")
        T.raises(function() flung:getContentOffset() end, "invalid 'self'")
    end, "the flung view is gone")
end)

local zoomed = scrollView(scene, 700)
local zoomRemovals = 0
after(1, "a scroll handler removes its view during an animated zoom", function()
    zoomed:setMinScale(0.5)
    zoomed:setMaxScale(3)
    local zoomReports = 0
    zoomed:registerScriptHandler(function(sender)
        zoomRemovals = zoomRemovals + 1
        sender:removeFromParent()
    end, ScrollView.kScrollViewScroll)
    zoomed:registerScriptHandler(function() zoomReports = zoomReports + 1 end, ScrollView.kScrollViewZoom)
    zoomed:setZoomScaleInDuration(2, 0.5)
    T.later(3, function()
        T.eq(zoomRemovals, 1)
        T.eq(zoomReports, 0, "a view taken out by the scroll report gets no zoom report")
        T.raises(function() zoomed:getZoomScale() end, "invalid 'self'")
    end, "the zoomed view is gone")
end)

local firstBox = EditBox:create(Size:new(100, 30))
local nextBox = EditBox:create(Size:new(100, 30))
scene:addChild(firstBox)
scene:addChild(nextBox)
after(1, "an edit box's ended handler removes the box taking the focus", function()
    local events = {}
    firstBox:registerScriptEditBoxHandler(function(name)
        events[#events + 1] = "first " .. name
        if name == "ended" then nextBox:removeFromParent() end
    end)
    nextBox:registerScriptEditBoxHandler(function(name) events[#events + 1] = "next " .. name end)
    firstBox:openKeyboard()
    nextBox:openKeyboard()
    T.eq(table.concat(events, ","), "first began,first ended", "the removed box never began")
    T.eq(firstBox:isKeyboardOpen(), false)
    T.later(1, function()
        T.raises(function() nextBox:isKeyboardOpen() end, "invalid 'self'")
        director:injectText("typed into nothing")
    end, "the removed box is gone and nothing has the keyboard")
end)

local typedBox = EditBox:create(Size:new(100, 30))
typedBox:setInputMode(kEditBoxInputModeSingleLine)
scene:addChild(typedBox)
after(1, "an edit box's changed handler removes its box before the return", function()
    local events = {}
    typedBox:registerScriptEditBoxHandler(function(name, sender)
        events[#events + 1] = name
        if name == "changed" then sender:removeFromParent() end
    end)
    typedBox:openKeyboard()
    director:injectText("ab\ncd")
    T.eq(table.concat(events, ","), "began,changed", "no return once the box left")
    T.later(1, function()
        T.raises(function() typedBox:getText() end, "invalid 'self'")
    end, "the typed box is gone")
end)

local proxy = CCBProxyExt:create()
local timelineCalls, removeOnStart = 0, false
local timelineOwner = {
    onStart = function(self, sender)
        timelineCalls = timelineCalls + 1
        if removeOnStart then sender:removeFromParent() end
    end,
}
local timelineReader = proxy:createCCBReader()
local timelineRoot = proxy:readCCBFromFile("layouts/first_key.layout", timelineReader, timelineOwner)
scene:addChild(timelineRoot)
local timelineManager = timelineReader:getAnimationManager()
after(1, "a timeline started outside a tick whose first key removes its root", function()
    removeOnStart = true
    T.ok(timelineManager:runAnimationsForSequenceNamed("go") ~= nil)
    T.eq(timelineCalls, 1)
    T.later(2, function()
        T.raises(function() timelineRoot:getPosition() end, "invalid 'self'")
        T.raises(function() timelineManager:getRunningSequenceName() end, "invalid 'self'")
    end, "the timeline's root and manager are gone")
end)

after(1, "scheduler entries and handlers leave nothing behind", function()
    -- entries of a scheduler that dies release their handlers with it
    local s = Scheduler:create()
    local calls = 0
    for i = 1, 50 do s:scheduleScriptFunc(function() calls = calls + 1 end, 0, false) end
    s:tick(0.1)
    T.eq(calls, 50)
    local probe = setmetatable({}, {__mode = "v"})
    probe[1] = function() end
    s:scheduleScriptFunc(probe[1], 0, false)
    T.later(2, function()
        collectgarbage()
        collectgarbage()
        T.eq(probe[1], nil, "the handler of a dead scheduler's entry was let go")
    end, "a dead scheduler's entries let go of their functions")
end)

---------------------------------------------------------------------------
-- The same abuse for every script class with a handler: the handler
-- destroys the sender, its parent or the whole scene, calls back into what
-- delivered it, raises, or yields.

-- Each kind: make(parent, handler, id, state) builds the sender under `parent` and
-- registers `handler` (called with the sender; `id` is unique per case,
-- `state` a table of the case's own); deliver(sender, state) makes the host
-- report once (now, or within the next frames); again(sender, state) is
-- what a handler that re-enters calls.
-- A kind whose sender is a plain node and whose report the host makes after
-- report(target, handler, state) asked for it.
local function nodeKind(name, report, again)
    return {
        name = name,
        make = function(parent, handler, id, state)
            local target = Node:create()
            parent:addChild(target)
            state.handler = handler
            state.note = "misuse.note." .. id
            return target
        end,
        deliver = function(target, state) report(target, state.handler, state) end,
        again = again,
    }
end

local kinds = {
    {
        name = "button",
        make = function(parent, handler, id, state)
            local button = ControlButton:create("Go", "", 16)
            parent:addChild(button)
            button:registerControlEventHandler(function(sender) handler(sender) end, kControlEventTouchDown)
            return button
        end,
        deliver = function(button) button:sendActionsForControlEvents(kControlEventTouchDown) end,
        again = function(button) button:sendActionsForControlEvents(kControlEventTouchDown) end,
    },
    {
        name = "edit box",
        make = function(parent, handler, id, state)
            local box = EditBox:create(Size:new(100, 30))
            parent:addChild(box)
            box:registerScriptEditBoxHandler(function(event, sender) handler(sender) end)
            return box
        end,
        deliver = function(box)
            box:openKeyboard()
            director:injectText("x")
            pcall(box.closeKeyboard, box)
        end,
        again = function(box) box:closeKeyboard(); box:openKeyboard() end,
    },
    {
        name = "scroll view",
        make = function(parent, handler, id, state)
            local view = ScrollView:create(Size:new(100, 100), Node:create())
            view:setContentSize(Size:new(100, 1000))
            parent:addChild(view)
            view:registerScriptHandler(function(sender) handler(sender) end, ScrollView.kScrollViewScroll)
            return view
        end,
        deliver = function(view) view:setContentOffset(Point(0, -10)) end,
        again = function(view) view:setContentOffset(Point(0, -20)) end,
    },
    {
        name = "touch layer",
        make = function(parent, handler, id, state)
            local layer = Layer:create()
            parent:addChild(layer)
            layer:registerScriptTouchHandler(function(event)
                if event == "began" then handler(layer) end
                return true
            end)
            layer:setTouchEnabled(true)
            return layer
        end,
        deliver = function()
            director:injectTouch("began", 41, Point(50, 50))
            director:injectTouch("ended", 41, Point(50, 50))
        end,
        again = function()
            director:injectTouch("began", 42, Point(60, 60))
            director:injectTouch("ended", 42, Point(60, 60))
        end,
    },
    nodeKind("call func", function(target, handler)
        target:runAction(Sequence:create({CallFunc:create(function(sender) handler(sender) end), DelayTime:create(1)}))
    end, function() director:getActionManager():update(0) end),
    nodeKind("node update", function(target, handler)
        local once = false
        target:scheduleUpdateWithPriorityLua(function()
            if once then return end
            once = true
            handler(target)
        end, 0)
    end, function() director:getScheduler():tick(0) end),
    nodeKind("scheduler entry", function(target, handler)
        local scheduler = director:getScheduler()
        local entry
        entry = scheduler:scheduleScriptFunc(function()
            scheduler:unscheduleScriptEntry(entry)
            handler(target)
        end, 0, false)
    end, function() director:getScheduler():tick(0) end),
    nodeKind("notification", function(target, handler, state)
        NotificationCenter:getInstance():addObserver(target, state.note, function() handler(target) end)
        NotificationCenter:getInstance():postNotification(state.note)
    end, function(target, state) NotificationCenter:getInstance():postNotification(state.note) end),
    {
        name = "timeline completion",
        frames = 12,  -- the timeline lasts a tenth of a second
        make = function(parent, handler, id, state)
            local reader = CCBProxyExt:create():createCCBReader()
            local root = CCBProxyExt:create():readCCBFromFile("layouts/first_key.layout", reader, {onStart = function() end})
            parent:addChild(root)
            local timelines = reader:getAnimationManager()
            timelines:registerScriptHandler(function() handler(root) end)
            state.timelines = timelines
            return root
        end,
        deliver = function(root, state) state.timelines:runAnimationsForSequenceNamed("go") end,
        again = function(root, state) state.timelines:runAnimationsForSequenceNamed("go") end,
    },
}

local behaviours = {
    {name = "removes the sender", act = function(sender) sender:removeFromParent() end},
    {name = "removes its parent", act = function(sender, parent) parent:removeFromParent() end},
    {name = "empties the scene", act = function() scene:removeAllChildren() end},
    {name = "re-enters", act = function(sender, parent, kind, state) kind.again(sender, state) end},
    {name = "raises", act = function(sender, parent, kind) error("handler of " .. kind.name .. " fails") end},
    {name = "yields", act = function() coroutine.yield("from a handler") end},
}

-- The cases run one after another, two frames each: made in one frame
-- (so only the tree owns them once it ends), delivered in the next, checked
-- once the frame after has drained.
local cases = {}
for _, kind in ipairs(kinds) do
    for _, behaviour in ipairs(behaviours) do cases[#cases + 1] = {kind = kind, behaviour = behaviour} end
end
local finished = 0

local function runCase(index)
    if index > #cases then
        T.release()
        T.eq(finished, #kinds * #behaviours, "every generic case ran")
        return
    end
    local case = cases[index]
    local kind, behaviour = case.kind, case.behaviour
    local label = kind.name .. " handler " .. behaviour.name
    local parent = Node:create()
    scene:addChild(parent)
    local calls, depth = 0, 0
    local sender
    local state = {}
    sender = kind.make(parent, function(s)
        calls = calls + 1
        depth = depth + 1
        -- one nested delivery at most: an endless one is the host's depth limit
        if depth == 1 then behaviour.act(s or sender, parent, kind, state) end
        depth = depth - 1
    end, index, state)
    T.later(1, function()
        if behaviour.name == "yields" then
            -- delivered from inside a coroutine: the handler runs on the
            -- host's call and may not yield across it
            local co = coroutine.create(function() kind.deliver(sender, state) return "done" end)
            local ok, result = coroutine.resume(co)
            T.ok(ok and result == "done", label .. ": the coroutine ran to its end: " .. tostring(result))
        else
            pcall(kind.deliver, sender, state)
        end
        T.later(kind.frames or 2, function()
            T.ok(calls >= 1, label .. ": the handler ran")
            if behaviour.name == "raises" then
                T.ok(wasReported("handler of " .. kind.name .. " fails"), label .. ": the error was reported")
            elseif behaviour.name == "yields" then
                T.ok(wasReported("yield"), label .. ": the refused yield was reported")
            end
            soundOrRefused(sender, label .. ": the sender")
            soundOrRefused(parent, label .. ": the parent")
            -- the state is whole: a plain call and a fresh handler still work
            local probe = ControlButton:create("probe", "", 12)
            local probed = 0
            probe:registerControlEventHandler(function() probed = probed + 1 end, kControlEventTouchDown)
            probe:sendActionsForControlEvents(kControlEventTouchDown)
            T.eq(probed, 1, label .. ": handlers still run")
            pcall(function() parent:removeFromParent() end)
            finished = finished + 1
            runCase(index + 1)
        end, label)
    end, label .. " (delivered)")
end

T.later(2, function() runCase(1) end, "the generic handler cases start")

-- The test stays open until the last case has been checked.
T.hold()
