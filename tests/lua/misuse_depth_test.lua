-- Depth, re-entry and leftovers, run on a 1 MiB stack (an Android GL
-- thread): handlers that set off their own event without end, trees built
-- far too deep, finalizers that push objects, GL state a script leaves in
-- error, and what a script opens when its state closes. Each must end in a
-- Lua error or a clean no-op.
local T = require "testlib"
local lfs = require "lfs"
local socket = require "socket"
local sqlite3 = require "lsqlite3"

local MAX_DEPTH = 256    -- deepest tree, a root alone is 1 deep
local MAX_NESTED = 128   -- native calls into Lua nested in one another

local function openDescriptors()
    local n = 0
    for _ in lfs.dir("/proc/self/fd") do n = n + 1 end
    return n
end

if T.unstash("reloaded") == nil then

local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)

-- Errors of handlers reach the scripts' handler; kept for the checks.
local reported = {}
function __G__TRACKBACK__(message)
    reported[#reported + 1] = tostring(message)
    return message
end
local function reportsContaining(text)
    local n = 0
    for _, m in ipairs(reported) do
        if m:find(text, 1, true) then n = n + 1 end
    end
    return n
end

T.test("a handler that sets off its own event ends in one Lua error", function()
    local senders = {
        {"notification", function(again)
            local center = NotificationCenter:getInstance()
            local owner = Node:create()
            center:addObserver(owner, "echo", again(function() center:postNotification("echo") end))
            return function() center:postNotification("echo") end, function() center:removeAllObservers(owner) end
        end},
        {"control event", function(again)
            local button = ControlButton:create("again", "", 12)
            scene:addChild(button)
            button:registerControlEventHandler(again(function()
                button:sendActionsForControlEvents(kControlEventValueChanged)
            end), kControlEventValueChanged)
            return function() button:sendActionsForControlEvents(kControlEventValueChanged) end,
                   function() button:removeFromParent() end
        end},
        -- A database function's error goes to the statement, not to the
        -- scripts' handler: the level above reads it.
        {"database function", function(again)
            local db = sqlite3.open_memory()
            db:create_function("again", 0, again(function()
                if db:exec("SELECT again()") ~= sqlite3.OK then reported[#reported + 1] = db:errmsg() end
            end))
            return function() db:exec("SELECT again()") end, function() db:close() end
        end},
    }
    for _, sender in ipairs(senders) do
        local name, make = sender[1], sender[2]
        local depth, deepest = 0, 0
        local send, stop = make(function(resend)
            return function()
                depth = depth + 1
                if depth > deepest then deepest = depth end
                resend()
                depth = depth - 1
            end
        end)
        local before = #reported
        send()
        stop()
        T.eq(depth, 0, name .. ": every level returned")
        T.ok(deepest > MAX_NESTED / 2 and deepest < MAX_NESTED, name .. ": stopped at the bound (" .. deepest .. ")")
        T.eq(#reported - before, 1, name .. ": errors reported")
        T.ok(reported[#reported]:find("nested deeper than " .. MAX_NESTED, 1, true), name .. ": " .. reported[#reported])
    end
end)

local function normalCollection()
    collectgarbage("setpause", 200)
    collectgarbage("setstepmul", 200)
end

-- From now on every allocation runs a whole collection, and the next one
-- collects a proxy (dropped when this returns) whose __gc puts the
-- collector back and runs `finalizer`.
local function armFinalizer(finalizer)
    local proxy = newproxy(true)
    getmetatable(proxy).__gc = function()
        normalCollection()
        finalizer()
    end
    collectgarbage("setpause", 0)
    collectgarbage("setstepmul", 100000000)
    collectgarbage("collect")
end

-- A chain of `n` fresh nodes below `top`; returns how many went in and
-- the error that stopped it.
local function growDown(top, n)
    local tip = top
    for i = 1, n do
        local child = Node:create()
        local ok, err = pcall(tip.addChild, tip, child)
        if not ok then return i - 1, err, tip end
        tip = child
    end
    return n, nil, tip
end

local function levelsBelow(node)
    local n = 0
    while node:getChildrenCount() > 0 do
        node = node:getChildren()[1]
        n = n + 1
    end
    return n
end

T.test("a tree stops growing at its depth bound and stays whole", function()
    -- Top-down under the running scene (1 deep): 30,000 asked for.
    local root = Node:create()
    scene:addChild(root)
    local added, err, tip = growDown(root, 30000)
    T.eq(added, MAX_DEPTH - 2, "levels added below the scene's child")
    T.ok(err and err:find("deeper than " .. MAX_DEPTH .. " levels", 1, true), tostring(err))
    T.eq(levelsBelow(root), MAX_DEPTH - 2, "the tree as it was")
    T.eq(tip:getChildrenCount(), 0)

    -- Bottom-up: every new parent takes the whole chain.
    local chain, wraps, refusal = Node:create(), 0, nil
    for _ = 1, 30000 do
        local parent = Node:create()
        local ok, e = pcall(parent.addChild, parent, chain)
        if not ok then refusal = e break end
        chain, wraps = parent, wraps + 1
    end
    T.eq(wraps, MAX_DEPTH - 1, "wraps")
    T.ok(refusal and refusal:find("deeper than", 1, true), tostring(refusal))
    T.eq(chain:getParent(), nil, "the refused chain has no parent")

    -- A subtree cut short can go deeper again: heights are measured anew.
    local cut = chain
    for _ = 1, 99 do cut = cut:getChildren()[1] end
    cut:removeAllChildren()
    T.eq(levelsBelow(chain), 99)
    local holder = Node:create()
    local below = growDown(holder, 100)
    T.eq(below, 100)
    local bottom = holder
    for _ = 1, 100 do bottom = bottom:getChildren()[1] end
    bottom:addChild(chain)  -- 101 + 100 levels
    T.eq(levelsBelow(holder), 200)

    -- Touch dispatch walks the whole deep tree.
    local layer = Layer:create()
    layer:setTouchEnabled(true)
    tip:getParent():addChild(layer)
    director:injectTouch("began", 1, Point:new(10, 10))
    director:injectTouch("ended", 1, Point:new(10, 10))
end)
-- The deep tree is drawn and, once the scene drops it, destroyed.
T.later(2, function()
    scene:removeAllChildren()
end, "a tree at its bound is drawn")
T.later(4, function() end, "and dropped")

T.test("a finalizer that pushes an object being pushed leaves one handle", function()
    local view = ScrollView:create()
    scene:addChild(view)
    local fromFinalizer
    -- The box made for the container below is the allocation that collects.
    armFinalizer(function() fromFinalizer = view:getContainer() end)
    local container = view:getContainer()
    normalCollection()
    T.ok(fromFinalizer ~= nil, "the finalizer ran during the push")
    T.ok(rawequal(container, fromFinalizer), "one userdata for the object")
    view:removeFromParent()
    T.later(2, function()
        T.ok(tolua.isnull(container), "the handle knows its object is gone")
        T.raises(function() container:getPosition() end, "invalid 'self'")
    end, "the handle of a destroyed object")
end)

T.test("a finalizer that raises while a database callback is pushed stays out of SQLite", function()
    local db = sqlite3.open_memory()
    local called = 0
    db:create_function("f", 1, function(ctx, x) called = called + 1 ctx:result_text(x) end)
    armFinalizer(function() error("finalizer fault") end)
    local rc = db:exec("SELECT f('text')")  -- the context userdata is the first allocation
    normalCollection()
    T.eq(rc, sqlite3.ERROR, "the statement fails")
    T.ok(db:errmsg():find("finalizer fault", 1, true), db:errmsg())
    T.eq(called, 0)
    T.eq(db:exec("SELECT f('again')"), sqlite3.OK, "the database works on")
    T.eq(called, 1)
    T.eq(db:close(), sqlite3.OK, "no statement left open")
end)

if os.getenv("VARN_LUA_TEST_GL") == "1" then
    -- GL errors a script sets off, each followed by a texture upload that
    -- must not take them as its own.
    local glCases = {
        {"a blend function GL refuses", function()
            local draw = DrawNode:create()
            draw:setBlendFunc(0x1234, 0x4321)
            draw:drawDot(Point:new(10, 10), 5, Color4F:new(1, 0, 0, 1))
            scene:addChild(draw)
            return 2  -- drawn in the next frame
        end},
        {"a uniform location no program has", function()
            GLProgramCache:getInstance():programForKey("ShaderPositionTextureColor"):setUniform1i(123456, 1)
            return 0
        end},
        {"an attribute index past the limit", function()
            GLProgramCache:getInstance():programForKey("ShaderPositionTextureColor"):bindAttribLocation("a_x", 100000)
            return 0
        end},
    }
    local delay = 4
    for _, case in ipairs(glCases) do
        delay = delay + 3
        T.later(delay, function()
            local frames = case[2]()
            local check = function()
                T.ok(RenderTexture:create(16, 16) ~= nil, case[1] .. ": a render texture after it")
            end
            if frames == 0 then check() else T.later(frames, check, case[1] .. " (drawn)") end
        end, case[1])
    end
end

-- What the script opens now must be closed by the reload.
T.later(20, function()
    local before = openDescriptors()
    local writable = os.getenv("VARN_LUA_TEST_WRITABLE")
    T.stash("descriptors", tostring(before))
    kept = {
        tcp = assert(socket.bind("127.0.0.1", 0)),
        udp = assert(socket.udp()),
        db = assert(sqlite3.open(writable .. "open.db")),
        file = assert(io.open(writable .. "open.txt", "w")),
    }
    assert(kept.udp:setsockname("127.0.0.1", 0))  -- the descriptor comes with the address
    kept.db:exec("CREATE TABLE t(x); INSERT INTO t VALUES (1);")
    kept.file:write("still open")
    T.ok(openDescriptors() >= before + 4, "the four are open")
    T.stash("failedBeforeReload", tostring(T.failureCount()))
    T.stash("reloaded", "yes")
    World:getInstance():reloadScriptSystem()
end, "sockets, a database and a file are open at the reload")
T.later(60, function() T.fail("the Lua state was not rebuilt") end, "reload")

else
    T.test("nothing failed before the reload", function()
        T.eq(T.unstash("failedBeforeReload"), "0")
    end)
    T.test("a reload closes what the old state opened", function()
        T.eq(kept, nil)
        T.eq(openDescriptors(), tonumber(T.unstash("descriptors")), "open descriptors")
    end)
end
