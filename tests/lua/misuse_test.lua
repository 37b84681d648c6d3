-- Careless calls on the labels, controls, draw and shape nodes, clipping and
-- scroll views, the layout reader, the effects, the director's main loop and
-- lsqlite3. Each case must either work or raise a Lua error with a text; none
-- may crash the host, trip a sanitizer, hang or allocate without bound.
local T = require "testlib"
local sqlite3 = require "lsqlite3"

local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)

local NaN, INF = 0 / 0, math.huge
local HUGE = 2 ^ 31
local LONG = string.rep("long text ", 2000)
local BAD_UTF8 = "\xff\xfe\xc3\x28\xe2\x82\xf0\x90\x80"
local numbers = {-1, -1e9, HUGE, 1e300, -1e300, NaN, INF, -INF}
local strings = {"", LONG, BAD_UTF8, "\0nul\0"}

-- Every case runs protected: it may succeed or raise, and a raised error must
-- carry a non-empty text.
local ran, failed = 0, {}
local function case(name, fn)
    ran = ran + 1
    local ok, err = pcall(fn)
    if not ok and (type(err) ~= "string" or err == "") then
        failed[#failed + 1] = name .. ": an error without a text (" .. tostring(err) .. ")"
    end
    return ok, err
end

-- Calls object[method](object, v) for every value of a list.
local function each(name, object, method, values)
    for i, v in ipairs(values) do
        case(name .. " " .. method .. " #" .. i, function() object[method](object, v) end)
    end
end

local red = Color4F:new(1, 0, 0, 1)

T.test("labels take any number and any string", function()
    for i, v in ipairs(numbers) do
        case("LabelTTF size #" .. i, function() LabelTTF:create("size", "", v) end)
        case("LabelTTF dimensions #" .. i, function()
            LabelTTF:create("box", "", 12, Size:new(v, v), 1, 1)
        end)
        case("LabelBMFont width #" .. i, function() LabelBMFont:create("w", "no-such.fnt", v, 1) end)
    end
    local label = LabelTTF:create("x", "", 12)
    each("label", label, "setString", strings)
    each("label", label, "setFontName", strings)
    each("label", label, "setFontSize", numbers)
    each("label", label, "setHorizontalAlignment", numbers)
    each("label", label, "setVerticalAlignment", numbers)
    for i, v in ipairs(numbers) do
        case("label stroke #" .. i, function() label:enableStroke(Color3B:new(1, 2, 3), v) end)
        case("label shadow #" .. i, function() label:enableShadow(Size:new(v, v), v, v) end)
        case("label dimensions #" .. i, function() label:setDimensions(Size:new(v, 10)) end)
    end
    T.raises(function() label:setString(nil) end, "setString")
    T.raises(function() label:setFontSize("big") end, "setFontSize")
    T.raises(function() LabelTTF:create(nil, "", 12) end, "create")
    T.eq(LabelBMFont:create("x", ""), nil)
    T.eq(LabelBMFont:create("x", BAD_UTF8), nil)
    local bm = LabelBMFont:create("x", "no-such.fnt")
    T.eq(bm, nil)
end)

T.test("controls take bad states, sizes and texts", function()
    local button = ControlButton:create("Go", "", 16)
    for i, v in ipairs(numbers) do
        case("title state #" .. i, function() button:setTitleForState("t", v) end)
        case("title get #" .. i, function() button:getTitleForState(v) end)
        case("events #" .. i, function() button:sendActionsForControlEvents(v) end)
        case("preferred #" .. i, function() button:setPreferredSize(Size:new(v, v)) end)
        case("margins #" .. i, function() button:setMargins(v, v) end)
    end
    each("button", button, "setTitleForState", strings)
    T.raises(function() button:setBackgroundSpriteForState(Node:create(), 0) end, "setBackgroundSpriteForState")
    T.raises(function() ControlButton:create(1, 2, 3, 4) end, "create")
    T.raises(function() button:registerControlEventHandler("f", 1) end, "registerControlEventHandler")

    local box = EditBox:create(Size:new(100, 30))
    each("box", box, "setText", strings)
    each("box", box, "setPlaceHolder", strings)
    each("box", box, "setMaxLength", numbers)
    each("box", box, "setInputMode", numbers)
    each("box", box, "setInputFlag", numbers)
    each("box", box, "setReturnType", numbers)
    box:setMaxLength(0)
    box:setInputFlag(kEditBoxInputFlagPassword)
    box:setText(LONG)
    T.eq(#box:getText(), #LONG)
    box:setText(BAD_UTF8)
    T.ok(#box:getText() > 0, "bad bytes replaced, not dropped")
    for i, v in ipairs(numbers) do
        case("edit box size #" .. i, function() EditBox:create(Size:new(v, v)) end)
        case("edit box font #" .. i, function() box:setFont("", v) end)
    end
    T.raises(function() EditBox:create(nil) end, "create")
end)

T.test("handlers that raise, remove their node or call back in", function()
    -- a button handler that raises: the error is reported, the next handler still runs
    local button = ControlButton:create("Go", "", 16)
    scene:addChild(button)
    local after = 0
    button:registerControlEventHandler(function() error("handler fails") end, kControlEventTouchDown)
    button:registerControlEventHandler(function() after = after + 1 end, kControlEventTouchDown)
    case("raising button handler", function() button:sendActionsForControlEvents(kControlEventTouchDown) end)
    T.eq(after, 1, "the second handler ran")

    -- a button handler that removes the button and drops every handler
    local gone = ControlButton:create("Bye", "", 16)
    scene:addChild(gone)
    local calls = 0
    gone:registerControlEventHandler(function(sender)
        calls = calls + 1
        sender:removeFromParent()
        sender:unregisterControlEventHandler()
    end, kControlEventTouchDown + kControlEventTouchUpInside)
    gone:sendActionsForControlEvents(kControlEventTouchDown + kControlEventTouchUpInside)
    T.eq(calls, 1, "unregistered inside the first call")

    -- an edit-box handler that sets the text and raises
    local box = EditBox:create(Size:new(100, 30))
    scene:addChild(box)
    local events = {}
    box:registerScriptEditBoxHandler(function(name, sender)
        events[#events + 1] = name
        sender:setText("from the handler " .. name)
        if name == "began" then sender:closeKeyboard() end
        error("edit box handler fails")
    end)
    case("edit box handler", function() box:openKeyboard() end)
    T.eq(table.concat(events, ","), "began,ended")
    T.eq(box:isKeyboardOpen(), false)
    box:registerScriptEditBoxHandler(function(_, sender)
        sender:unregisterScriptEditBoxHandler()
        sender:removeFromParent()
    end)
    box:openKeyboard()
    box:closeKeyboard()

    -- a scroll handler that scrolls again
    local view = ScrollView:create(Size:new(100, 100), Node:create())
    view:setContentSize(Size:new(100, 1000))
    scene:addChild(view)
    local depth = 0
    view:registerScriptHandler(function(sender)
        depth = depth + 1
        if depth < 1000 then sender:setContentOffset(Point(0, -depth)) end
    end, ScrollView.kScrollViewScroll)
    case("scroll handler scrolling again", function() view:setContentOffset(Point(0, -5)) end)
    T.ok(depth >= 1, "the handler ran")
    depth = 0
    view:registerScriptHandler(function(sender)
        depth = depth + 1
        sender:setContentOffset(Point(0, -5))  -- every time, without an end
    end, ScrollView.kScrollViewScroll)
    view:setContentOffset(Point(0, -6))
    T.eq(depth, 32, "nested reports bounded")
    view:registerScriptHandler(function(sender)
        sender:unregisterScriptHandler(ScrollView.kScrollViewScroll)
        sender:removeFromParent()
        error("scroll handler fails")
    end, ScrollView.kScrollViewScroll)
    case("scroll handler removing its view", function() view:setContentOffset(Point(0, -50)) end)
    for i, v in ipairs(numbers) do
        case("scroll offset #" .. i, function() view:setContentOffset(Point(v, v)) end)
        case("scroll zoom #" .. i, function() view:setZoomScale(v) end)
        case("scroll zoom in duration #" .. i, function() view:setZoomScaleInDuration(v, v) end)
        case("scroll offset in duration #" .. i, function() view:setContentOffsetInDuration(Point(v, v), v) end)
        case("scroll view size #" .. i, function() view:setViewSize(Size:new(v, v)) end)
        case("scroll direction #" .. i, function() view:setDirection(v) end)
        case("scroll damping #" .. i, function() view:setBounceDamping(v) end)
        case("scroll min/max #" .. i, function() view:setMinScale(v); view:setMaxScale(v) end)
        case("scroll event #" .. i, function() view:registerScriptHandler(function() end, v) end)
    end
    local container = view:getContainer()
    view:setContainer(nil)
    view:setContainer(view)
    T.eq(view:getContainer(), container, "the view itself refused as its container")
    local holder = Node:create()
    holder:addChild(view)
    view:setContainer(holder)
    T.eq(view:getContainer(), container, "a parent refused as its container")
end)

T.test("draw nodes, shapes and point lists take huge counts and bad numbers", function()
    local points = PointArray:create(HUGE)
    for i = 1, 100000 do points:addControlPoint(Point(i % 50, i % 70)) end
    T.eq(points:count(), 100000)
    for i, v in ipairs(numbers) do
        case("point insert #" .. i, function() points:insertControlPoint(Point(v, v), v) end)
        case("point replace #" .. i, function() points:replaceControlPoint(Point(v, v), v) end)
        case("point remove #" .. i, function() points:removeControlPointAtIndex(v) end)
        case("point get #" .. i, function() points:getControlPointAtIndex(v) end)
        case("point list capacity #" .. i, function() PointArray:create(v) end)
    end
    local draw = DrawNode:create()
    scene:addChild(draw)
    case("spline of 100,000 points", function() draw:drawCardinalSpline(points, 0.5, 10000, red) end)
    case("catmull-rom of 100,000 points", function() draw:drawCatmullRom(points, HUGE, red) end)
    case("polygon of 100,000 points", function() draw:drawPolygon(points:getPoints(), red, 1, red) end)
    case("points of 100,000", function() draw:drawPoints(points:getPoints(), 4, red) end)
    case("poly of 100,000", function() draw:drawPoly(points:getPoints(), true, red) end)
    case("solid poly of 100,000", function() draw:drawSolidPoly(points:getPoints(), red) end)
    for i = 1, 10000 do draw:drawSegment(Point(0, i), Point(i, 0), 1, red) end
    for i, v in ipairs(numbers) do
        case("circle #" .. i, function() draw:drawCircle(Point(v, v), v, v, v, true, red) end)
        case("solid circle #" .. i, function() draw:drawSolidCircle(Point(0, 0), v, v, v, red) end)
        case("quad bezier #" .. i, function() draw:drawQuadBezier(Point(0, 0), Point(v, v), Point(1, 1), v, red) end)
        case("cubic bezier #" .. i, function()
            draw:drawCubicBezier(Point(0, 0), Point(v, v), Point(v, 0), Point(1, 1), v, red)
        end)
        case("dot #" .. i, function() draw:drawDot(Point(0, 0), v, red) end)
        case("segment #" .. i, function() draw:drawSegment(Point(0, 0), Point(v, v), v, red) end)
        case("line width #" .. i, function() draw:setLineWidth(v) end)
        case("blend #" .. i, function() draw:setBlendFunc(v, v) end)
        case("rect #" .. i, function() draw:drawRect(Point(0, 0), Point(v, v), red) end)
        case("triangle #" .. i, function() draw:drawTriangle(Point(0, 0), Point(v, 0), Point(0, v), red) end)
    end
    case("empty polygon", function() draw:drawPolygon({}, red, 1, red) end)
    case("one-point spline", function()
        local one = PointArray:create(1)
        one:addControlPoint(Point(1, 1))
        draw:drawCardinalSpline(one, 0.5, 10, red)
        draw:drawCardinalSpline(PointArray:create(0), 0.5, 10, red)
    end)
    case("spline of no list", function() draw:drawCardinalSpline(nil, 0.5, 10, red) end)
    T.raises(function() draw:drawPolygon({1, 2, 3}, red, 1, red) end, "drawPolygon")

    local circle = CircleShape:create(10, true)
    scene:addChild(circle)
    for i, v in ipairs(numbers) do
        case("circle shape #" .. i, function()
            circle:setRadius(v); circle:setAngle(v); circle:setSegments(v); circle:setLineWidth(v)
            circle:setLineStipple(v); circle:setLineStippleFactor(v)
        end)
        case("rect shape #" .. i, function() scene:addChild(RectShape:create(Size:new(v, v), true)) end)
    end
    circle:setLineStippleEnabled(true)
    local long = PolygonShape:create(points, true, true)
    scene:addChild(long)
    local stippled = PolygonShape:create({Point(0, 0), Point(1e9, 1e9)}, false, false)
    stippled:setLineStipple(0x5555)
    stippled:setLineStippleFactor(1)
    stippled:setLineStippleEnabled(true)
    scene:addChild(stippled)
    case("polygon of no list", function() PolygonShape:create(nil) end)
    T.later(2, function()
        long:removeFromParent()
        stippled:removeFromParent()
        circle:removeFromParent()
        draw:removeFromParent()
    end, "the huge shapes were drawn for a frame")
end)

T.test("clipping nodes: a stencil that is the node itself, a parent, a child or another's", function()
    local clip = ClippingNode:create()
    for i, v in ipairs(numbers) do case("alpha #" .. i, function() clip:setAlphaThreshold(v) end) end
    clip:setStencil(clip)
    T.eq(clip:getStencil(), nil, "itself refused")
    local child = Node:create()
    clip:addChild(child)
    clip:setStencil(child)
    T.eq(clip:getStencil(), child, "a child may be the stencil")
    local outer = ClippingNode:create()
    outer:addChild(clip)
    clip:setStencil(outer)
    T.eq(clip:getStencil(), child, "a parent refused")
    scene:addChild(outer)
    local other = ClippingNode:create(DrawNode:create())
    case("two nodes share a stencil", function() clip:setStencil(other:getStencil()) end)
    scene:addChild(other)
    case("add twice", function() scene:addChild(other) end)
    case("add to itself", function() other:addChild(other) end)
    T.later(2, function()
        other:removeFromParent()
        outer:removeFromParent()
    end, "clipping nodes with shared stencils drawn and removed")
end)

T.test("a stencil that comes to hold its clipping node after it was set", function()
    local holder = Node:create()
    local inner = ClippingNode:create(holder)
    holder:addChild(inner)
    scene:addChild(holder)
    T.eq(inner:isRunning(), true)
    T.later(2, function()
        holder:removeFromParent()
        T.eq(inner:isRunning(), false)
        inner:setStencil(nil)  -- drops the last reference to inner's parent, and so to inner
    end, "a clipping node inside its own stencil drawn, removed and let go")
end)

T.test("blades with bad limits, huge pushes and textures", function()
    for i, v in ipairs(numbers) do
        case("blade limit #" .. i, function() CCBlade:create(v) end)
    end
    T.eq(CCBlade:create(HUGE), nil)
    local blade = CCBlade:create(16)
    scene:addChild(blade)
    for i, v in ipairs(numbers) do
        case("blade push #" .. i, function() blade:push(Point(v, v)) end)
        case("blade width #" .. i, function() blade:set_width(v) end)
    end
    for i = 1, 10000 do blade:push(Point(i, i)) end
    T.ok(blade:pointCount() <= 16 * 2, "bounded: " .. blade:pointCount())
    T.raises(function() blade:setTexture("file.png") end, "setTexture")
    case("texture nil", function() blade:setTexture(nil) end)
    case("popup an empty blade", function() blade:reset(); blade:popup(); blade:popup() end)
end)

T.test("custom actions and clocks misused", function()
    local node = Node:create()
    scene:addChild(node)
    for i, v in ipairs(numbers) do
        case("arrow duration #" .. i, function()
            node:runAction(CCArrowBezier:create(v, BezierConfig:new(Point(v, v), Point(0, v), Point(v, 0))))
        end)
    end
    T.raises(function() CCArrowBezier:create(1, nil) end, "create")

    local clock = CCSchedulerExt:create()
    for i, v in ipairs(numbers) do case("clock tick #" .. i, function() clock:onCallUpdate(v) end) end
    node:setScheduler(clock)
    node:setActionManager(clock:getActionManager())
    node:runAction(MoveBy:create(1, Point(10, 0)))
    case("clock tick NaN with an action", function() clock:onCallUpdate(NaN) end)
    case("clock tick infinite with an action", function() clock:onCallUpdate(INF) end)
    CCSchedulerExt:remove(clock)
    case("remove twice", function() CCSchedulerExt:remove(clock) end)
    node:removeFromParent()
    T.later(2, function()
        T.raises(function() clock:onCallUpdate(0.1) end, "invalid 'self'")
        T.raises(function() node:getPosition() end, "invalid 'self'")
    end, "a removed clock and node are refused")
end)

T.test("blur sprites and captures take bad sizes", function()
    -- Each capture draws the whole screen: one number of each kind of bad.
    for i, v in ipairs({-1, HUGE, NaN, INF}) do
        case("capture blur #" .. i, function() captureScreenBlur(v, v) end)
        case("capture #" .. i, function() captureScreen(v) end)
        case("capture 2 #" .. i, function() captureScreen2(v) end)
        case("texture blur nil #" .. i, function() TextureBlur:create(nil, v, v) end)
    end
    for i, s in ipairs(strings) do
        case("blur file #" .. i, function() T.eq(SpriteBlur:create(s), nil) end)
    end
    T.eq(SpriteBlur2:createWithTexture(nil, Point(1, 0), 4, 1), nil)
end)

T.test("node helpers take nil and nodes of every kind", function()
    for _, f in ipairs({"CheckObjectType", "GetClassType"}) do
        case(f .. " nil", function() _G[f](nil) end)
        case(f .. " number", function() _G[f](1) end)
    end
    case("opacity NaN", function() SetNodeOpacity(scene, NaN) end)
    case("opacity huge", function() SetNodeOpacity(scene, HUGE) end)
    case("shader missing files", function() SetShaderProgramByVertFragFile(scene, "no.vsh", "no.fsh") end)
    case("shader long names", function() SetShaderProgramByVertFragFile(scene, LONG, BAD_UTF8) end)
    case("run nil action", function() AllSpriteChildrenRunAction(scene, nil) end)
end)

-- A layout owner whose table refuses members.
local refusing = setmetatable({}, {__newindex = function(_, k) error("no member " .. k) end})
local throwingIndex = setmetatable({}, {__index = function(_, k) error("no callback " .. k) end})

T.test("layout reading with missing files, bad names and owners that raise", function()
    local proxy = CCBProxyExt:create()
    local reader = proxy:createCCBReader()
    for i, s in ipairs(strings) do
        case("layout file #" .. i, function() T.eq(proxy:readCCBFromFile(s, reader, {}), nil) end)
        case("layout reader file #" .. i, function() reader:readNodeGraphFromFile(s) end)
        case("timeline name #" .. i, function()
            CheckTimeline(reader:getAnimationManager(), s)
            GetTimelineDuration(reader:getAnimationManager(), s)
        end)
    end
    local ok, err = case("owner refusing a member", function()
        proxy:readCCBFromFile("layouts/panel.layout", reader, refusing)
    end)
    T.ok(ok or err:find("no member", 1, true), "the owner's error comes through: " .. tostring(err))
    case("owner raising on lookup", function() proxy:readCCBFromFile("layouts/panel.layout", reader, throwingIndex) end)
    -- the reader is whole afterwards and reads again without an owner
    local root = proxy:readCCBFromFile("layouts/panel.layout", reader)
    T.ok(root, "read again")
    local manager = reader:getAnimationManager()
    for i, v in ipairs(numbers) do
        case("reader scale #" .. i, function() reader:setResolutionScale(v) end)
    end
    each("manager", manager, "runAnimationsForSequenceNamed", strings)
    manager:registerScriptHandler(function() error("completion handler fails") end)
    case("values", function()
        LayoutValue:createInt(NaN); LayoutValue:createFloat(INF); LayoutValue:createString(LONG)
        LayoutValue:createInt(HUGE):getByteValue()
    end)
    T.raises(function() CheckTimeline("manager", "in") end, "CheckTimeline")
    T.eq(CheckTimeline(nil, "in"), false)
    T.eq(isScrollViewNodeVisible(nil, nil, Point(0, 0)), false)
    local ext = CCScrollViewExt:create(Size:new(10, 10))
    for i, v in ipairs(numbers) do
        case("touch rect #" .. i, function() ext:setTouchRect(Rect(v, v, v, v)) end)
    end
    case("node visible of a stranger", function() isScrollViewNodeVisible(ext, Node:create(), Point(NaN, INF)) end)
end)

T.test("the director's main loop takes bad intervals and scenes", function()
    local fixedStep = director:getFixedDeltaTime()
    for i, v in ipairs(numbers) do
        case("interval #" .. i, function() director:setAnimationInterval(v) end)
        case("fixed dt #" .. i, function() director:setFixedDeltaTime(v) end)
    end
    director:setAnimationInterval(1 / 60)
    director:setFixedDeltaTime(fixedStep)  -- the runner's step: frames are time under it
    T.raises(function() director:runWithScene(Node:create()) end, "runWithScene")
    case("replace with nil", function() director:replaceScene(nil) end)
    case("push nil", function() director:pushScene(nil) end)
    case("stop twice, start twice", function()
        director:stopAnimation(); director:stopAnimation(); director:startAnimation(); director:startAnimation()
    end)
    case("pop the only scene", function() T.eq(director:sceneStackDepth(), 1) end)
    case("unknown touch phase", function() T.eq(director:injectTouch(LONG, 1, Point(0, 0)), false) end)
    case("touch NaN", function()
        director:injectTouch("began", 7, Point(NaN, INF))
        director:injectTouch("ended", 7, Point(NaN, INF))
    end)
    case("moved without began", function() director:injectTouch("moved", 99, Point(1, 1)) end)
    case("scheduler nil", function() director:setScheduler(nil) end)
    T.ok(director:getScheduler(), "a scheduler is kept")
    case("action manager nil", function() director:setActionManager(nil) end)
    T.ok(director:getActionManager(), "an action manager is kept")
end)

T.test("lsqlite3 misused", function()
    local db = sqlite3.open_memory()
    case("exec nil", function() db:exec(nil) end)
    case("exec long", function() db:exec(LONG) end)
    case("exec bad utf-8", function() db:exec(BAD_UTF8) end)
    case("prepare empty", function() db:prepare("") end)
    case("open missing folder", function() sqlite3.open("/no/such/folder/db.sqlite") end)
    case("open bad flags", function() sqlite3.open(":memory:", HUGE) end)
    case("busy timeout NaN", function() db:busy_timeout(NaN) end)
    case("progress huge", function() db:progress_handler(HUGE, function() end) end)
    case("progress negative", function() db:progress_handler(-1, function() end) end)
    case("function huge arity", function() db:create_function("f", HUGE, function() end) end)
    case("function bad arity", function() db:create_function("f", -2, function() end) end)
    case("function nil", function() db:create_function("f", 1, nil) end)
    T.eq(db:exec("create table t(x)"), sqlite3.OK)
    local stmt = db:prepare("insert into t values(?)")
    for i, v in ipairs(numbers) do
        case("bind #" .. i, function() stmt:bind(1, v); stmt:step(); stmt:reset() end)
        case("bind index #" .. i, function() stmt:bind(v, 1) end)
        case("column #" .. i, function() stmt:get_value(v) end)
        case("parameter name #" .. i, function() stmt:bind_parameter_name(v) end)
    end
    for i, s in ipairs(strings) do
        case("bind string #" .. i, function() stmt:bind(1, s); stmt:step(); stmt:reset() end)
        case("bind blob #" .. i, function() stmt:bind_blob(1, s); stmt:step(); stmt:reset() end)
    end
    case("bind table", function() stmt:bind(1, {}) end)
    case("bind_values too many", function() stmt:bind_values(1, 2, 3) end)
    case("bind_names nil", function() stmt:bind_names(nil) end)
    stmt:finalize()
    case("finalized step", function() stmt:step() end)
    case("finalized twice", function() stmt:finalize() end)
    T.raises(function() stmt:bind(1, 1) end)
    -- a function that re-enters its database and raises
    db:create_function("again", 0, function(ctx)
        db:exec("select 1")
        for _ in db:nrows("select again2()") do end
        error("function fails")
    end)
    case("re-entrant function", function() db:exec("select again()") end)
    db:create_function("closer", 0, function(ctx) db:close() end)
    case("function closing its database", function() db:exec("select closer()") end)
    T.eq(db:isopen(), true)
    local rows = db:rows("select x from t")
    db:close()
    case("row iterator after close", function() rows() end)
    case("closed exec", function() db:exec("select 1") end)
    case("closed prepare", function() db:prepare("select 1") end)
    case("close twice", function() db:close() end)
    case("backup of a closed database", function() sqlite3.backup_init(db, "main", db, "main") end)
    case("open_ptr garbage", function() sqlite3.open_ptr(nil) end)
    case("open_ptr light", function() sqlite3.open_ptr("0x1234") end)
    case("complete long", function() sqlite3.complete(LONG) end)
end)

T.test("handles of removed nodes are refused once the frame drained", function()
    local made = {
        LabelTTF:create("gone", "", 12), ControlButton:create("gone", "", 12), EditBox:create(Size:new(10, 10)),
        DrawNode:create(), CircleShape:create(3), ClippingNode:create(), ScrollView:create(), CCBlade:create(8),
        CCScrollViewExt:create(),
    }
    for _, node in ipairs(made) do
        scene:addChild(node)
        node:removeFromParent()
    end
    -- a timeline whose completion handler removes its own root and raises
    local reader = CCBProxyExt:create():createCCBReader()
    local root = CCBProxyExt:create():readCCBFromFile("layouts/panel.layout", reader, {onShown = function() end})
    scene:addChild(root)
    local manager = reader:getAnimationManager()
    local completions = 0
    manager:registerScriptHandler(function()
        completions = completions + 1
        root:removeFromParent()
        error("completion handler fails")
    end)
    manager:runAnimationsForSequenceNamed("in")
    T.later(3, function()
        local refused = 0
        for _, node in ipairs(made) do
            T.raises(function() node:getPosition() end, "invalid 'self'")
            refused = refused + 1
        end
        T.eq(refused, 9)
    end, "removed nodes refused")
    T.afterSeconds(0.75, function()  -- the timeline runs 0.5 s
        T.eq(completions, 1, "completion reported once")
        T.raises(function() root:getPosition() end, "invalid 'self'")
        T.raises(function() manager:getRunningSequenceName() end, "invalid 'self'")
    end, "a root removed by its own completion handler is gone")
end)

T.later(4, function()
    T.eq(#failed, 0, "cases with an error without a text: " .. table.concat(failed, "; "))
    -- every case ran: the count the file holds
    T.eq(ran, 615, "cases run")
end, "every misuse case ran and reported")
