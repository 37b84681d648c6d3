-- Every bound function, called carelessly. The list comes from the live
-- registrations (the runner's varnTestRegistrations, recorded while the host
-- booted), so a new binding is swept without an edit here. Each function is
-- called with arguments derived from its recorded types — first plausible
-- ones, then with each argument replaced by nil, a value of the wrong type,
-- NaN, ±inf, 2^31, -1, huge numbers, empty, long and malformed strings,
-- tables, destroyed objects and objects of unrelated classes — with too few
-- and too many arguments, and on the wrong self (nil, a plain table, another
-- class's object, a destroyed object). Each call must return or raise a Lua
-- error whose text is a non-empty string that names the function; a crash, a
-- sanitizer report or a hang fails the test (CTest's timeout).
local T = require "testlib"

-- Calls whose purpose is to end or block the process, or to write outside the
-- scratch folder or reach the network: swept on the wrong self only (which
-- is refused before the native call runs).
local EXCLUDED = {
    ["Director.endToLua"] = "ends the director's main loop, the host's exit",
    ["Director.popScene"] = "the pop of the last scene ends the director",
    ["World.endToLua"] = "ends the director's main loop, the host's exit",
    ["World.reloadScriptSystem"] = "restarts the Lua runtime the sweep runs in",
    ["VeZOVAZOvazudu.exit"] = "asks the platform SDK to end the game",
    ["FileUtils.createDirectory"] = "a relative path names the working folder, outside the scratch folder",
    ["FileUtils.removeDirectory"] = "a relative path names the working folder, outside the scratch folder",
    ["FileUtils.removeFile"] = "a relative path names the working folder, outside the scratch folder",
    ["FileUtils.writeStringToFile"] = "a relative path names the working folder, outside the scratch folder",
    ["GameAPIServer.scriptHttpRequest"] = "an HTTP request to the host named by its argument",
    ["GameAPIServer.scriptHttpRequest_encrypt"] = "an HTTP request to the host named by its argument",
    ["GameAPIServer.scriptHTTPPostRequest"] = "an HTTP request to the host named by its argument",
    ["GameAPIServer.scriptPushHttpRequest"] = "an HTTP request to the host named by its argument",
    ["GameAPIServer.scriptPushHttpStream"] = "an HTTP request to the host named by its argument",
    ["GameAPIServer.scriptHttpRequestImage"] = "an HTTP request to the host named by its argument",
    ["UpdateLayer.startUpdate"] = "downloads from the update server given at creation",
    ["UpdateLayer.checkNewVersion"] = "asks the update server given at creation (and waits for it)",
    ["UpdateLayer.checkNewVersionAsync"] = "asks the update server given at creation",
    ["UpdateLayer.getPackageSize"] = "asks the update server given at creation (and waits for it)",
    ["UpdateLayer.getPackageSizeAsync"] = "asks the update server given at creation",
}

local CAP = 120                        -- calls per function
local BUDGET = 150000                  -- calls in all: spending it fails the test

local NaN, INF = 0 / 0, math.huge
local LONG = string.rep("long text ", 2000)
local NUMBERS = {NaN, INF, -INF, 2 ^ 31, -1, -2 ^ 31 - 1, 1e300, 2 ^ 53, 0, 0.5, 2 ^ 32, 65536, -2 ^ 63, -0.0, 1e-310}
local STRINGS = {"", LONG, "\xff\xfe\xc3\x28\xe2\x82\xf0\x90\x80", "\0nul\0", "%s%s%n%n", "../../../../etc/passwd",
                 string.rep("W", 30000), "\n\n\t\r\n", "\xed\xa0\x80\xc0\x80\xf0\x9f\x98\x80\xe2"}

local reg, classes = nil, {}
local pool, hostilePool, dead = {}, {}, {}

local function baseOf(name) return classes[name] and classes[name].base end
local function derives(name, target)
    while name do
        if name == target then return true end
        name = baseOf(name)
    end
    return false
end

-- The script class of a value the helper made (nil for other values).
local function classOf(v)
    if type(v) ~= "userdata" then return nil end
    local name = tolua.type(v)
    return classes[name] and name or nil
end

local function remember(list, v)
    local name = classOf(v)
    if not name or tolua.isnull(v) then return end
    list[name] = list[name] or {}
    if #list[name] < 8 then table.insert(list[name], v) end
end

-- A live object of `name` or of a class derived from it.
local function objectOf(name, list)
    list = list or pool
    if list[name] and list[name][1] and not tolua.isnull(list[name][1]) then return list[name][1] end
    for other, objects in pairs(list) do
        if derives(other, name) then
            for _, v in ipairs(objects) do
                if not tolua.isnull(v) then return v end
            end
        end
    end
    return nil
end

-- An object of a class unrelated to `name` (neither base nor derived).
local function unrelatedTo(name)
    for other, objects in pairs(pool) do
        if not derives(other, name) and not derives(name, other) and objects[1] and not tolua.isnull(objects[1]) then
            return objects[1]
        end
    end
    return {}
end

-- "number, {Point}?, string" → {"number", "{Point}?", "string"} (commas inside braces kept).
local function splitTypes(text)
    local out, depth, start = {}, 0, 1
    for i = 1, #text do
        local c = text:sub(i, i)
        if c == "{" or c == "<" then depth = depth + 1
        elseif c == "}" or c == ">" then depth = depth - 1
        elseif c == "," and depth == 0 then
            out[#out + 1] = text:sub(start, i - 1):match("^%s*(.-)%s*$")
            start = i + 1
        end
    end
    local last = text:sub(start):match("^%s*(.-)%s*$")
    if last ~= "" then out[#out + 1] = last end
    return out
end

local function noop() end

-- A handler that pulls the scene apart under whatever calls it: the nodes
-- of one class (the next one at each call) leave their parents and lose
-- their children, actions and scheduled functions.
local scene
local handlerCalls = {tearDown = 0, raising = 0}
local function tearDown()
    handlerCalls.tearDown = handlerCalls.tearDown + 1
    local names = {}
    for name in pairs(pool) do
        if derives(name, "Node") and not derives(name, "Scene") then names[#names + 1] = name end
    end
    table.sort(names)
    if #names == 0 then return end
    for _, v in ipairs(pool[names[handlerCalls.tearDown % #names + 1]]) do
        if not tolua.isnull(v) then
            pcall(v.stopAllActions, v)
            pcall(v.unscheduleUpdate, v)
            pcall(v.removeAllChildren, v, true)
            pcall(v.removeFromParent, v, true)
        end
    end
end

local function raising()
    handlerCalls.raising = handlerCalls.raising + 1
    error("raised by a careless handler")
end

local plausible
-- A value a careful caller would pass for type text `t`.
function plausible(t)
    t = t:gsub("%?$", "")
    if t == "number" then return 1 end
    if t == "string" then return "sweep" end
    if t == "boolean" then return true end
    if t == "function" then return noop end
    local element = t:match("^{string=(.*)}$")
    if element then return {key = plausible(element)} end
    element = t:match("^{(.*)}$")
    if element then return {plausible(element), plausible(element)} end
    if classes[t] then return objectOf(t) end
    return "sweep"
end

-- Values a careless caller passes for type text `t`, the most telling first.
local function hostile(t)
    local optional = t:sub(-1) == "?"
    t = t:gsub("%?$", "")
    local list = {}
    local function add(v) list[#list + 1] = {v} end
    if t == "number" then
        add("sweep"); add({})
        for _, v in ipairs(NUMBERS) do add(v) end
        add(true)
    elseif t == "string" then
        add({}); add(true)
        for _, v in ipairs(STRINGS) do add(v) end
        add(NaN)
    elseif t == "boolean" then
        add(1); add("sweep"); add(false)
    elseif t == "function" then
        add(1); add("sweep"); add({}); add(raising)
        add(tearDown)
    elseif t:match("^{") then
        local element = t:match("^{string=(.*)}$") or t:match("^{(.*)}$")
        add("sweep"); add({})
        local wrong = {}
        for i, v in ipairs(hostile(element)) do wrong[i] = v[1] end
        add(wrong); add({key = wrong[1]}); add({[2 ^ 31] = plausible(element)})
        local many = {}
        for i = 1, 5000 do many[i] = plausible(element) end
        add(many)
    elseif classes[t] then
        add(1); add("sweep"); add({})
        if dead[1] then add(dead[1]) end
        add(unrelatedTo(t))
        for _, v in ipairs(hostilePool[t] or {}) do add(v) end
        for _, v in ipairs(dead) do if derives(classOf(v) or "", t) then add(v) end end
    else
        -- A type the records describe only in words (functions written
        -- against the Lua API): every blind value.
        add(1); add("sweep"); add({}); add(NaN); add(LONG)
        if dead[1] then add(dead[1]) end
        add(unrelatedTo(""))
    end
    if not optional then table.insert(list, 1, {nil}) end
    return list
end

-- The function a record names, and what it is called on.
local function resolve(m)
    if m.kind == "global" then
        local f = _G
        for part in m.name:gmatch("[^.]+") do
            if type(f) ~= "table" then return nil end
            f = f[part]
        end
        return f
    end
    local cls = _G[m.class]
    return type(cls) == "table" and rawget(cls, m.name) or (type(cls) == "table" and cls[m.name]) or nil
end

local calls, failures, swept, reported, unreached, sweptRecords, capped = 0, {}, 0, {}, {}, {}, {}

local function fault(m, text)
    local key = (m.class and (m.class .. ".") or "") .. m.name
    if reported[key] then return end
    reported[key] = true
    failures[#failures + 1] = key .. "(" .. m.arguments .. "): " .. text
end

-- One call: it returns or raises a Lua error with a text naming the function.
local function call(m, f, args, n)
    calls = calls + 1
    local results = {pcall(f, unpack(args, 1, n))}
    if not results[1] then
        local err = results[2]
        if type(err) ~= "string" or err == "" then
            fault(m, "an error without a text (" .. tostring(err) .. ")")
        elseif not err:find(m.name:match("[^.]+$"), 1, true) and not err:find("careless handler", 1, true) then
            fault(m, "an error that does not name the function: " .. err)
        end
        return false
    end
    for i = 2, #results do remember(pool, results[i]) end
    -- A script reference taken by the sweep is given back at once.
    if m.class == "Ref" and m.name == "retain" and classOf(args[1]) then Ref.release(args[1]) end
    return true
end

-- The receiver a record's calls start with, and the wrong ones.
local function receivers(m)
    if m.kind == "global" then return nil, {} end
    local cls = _G[m.class]
    if m.kind == "class" then
        return cls, {{nil}, {{}}, {objectOf(m.class) or 1}, {unrelatedTo(m.class)}}
    end
    local wrong = {{nil}, {{}}, {1}, {unrelatedTo(m.class)}, {cls}}
    -- An object of the base class where the derived one is expected.
    local base = baseOf(m.class) and objectOf(baseOf(m.class))
    if base and classOf(base) ~= m.class and not derives(classOf(base), m.class) then wrong[#wrong + 1] = {base} end
    for _, v in ipairs(dead) do wrong[#wrong + 1] = {v} end
    return objectOf(m.class), wrong
end

-- A field read and written carelessly, on its object and on the wrong self.
local function sweepField(m)
    local object = objectOf(m.class)
    local wrongValue = hostile(m.results or "")
    for _, target in ipairs({object, {}, unrelatedTo(m.class), dead[1]}) do
        if type(target) == "userdata" or type(target) == "table" then
            calls = calls + 1
            pcall(function() return target[m.name] end)
            for _, v in ipairs(wrongValue) do
                calls = calls + 1
                local ok, err = pcall(function() target[m.name] = v[1] end)
                if not ok and (type(err) ~= "string" or err == "") then
                    fault(m, "a field write raised an error without a text (" .. tostring(err) .. ")")
                end
            end
        end
    end
end

local function sweep(m)
    local f = resolve(m)
    if type(f) ~= "function" then
        fault(m, "registered but not reachable from the script (" .. type(f) .. ")")
        return
    end
    if not sweptRecords[m] then
        sweptRecords[m] = true
        swept = swept + 1
    end
    local key = (m.class and (m.class .. ".") or "") .. m.name
    local types = splitTypes(m.arguments or "")
    local self, wrongSelves = receivers(m)
    local first = m.kind == "global" and 1 or 2
    local base = {}
    if first == 2 then base[1] = self end
    for i, t in ipairs(types) do base[first + i - 1] = plausible(t) end
    local n = first + #types - 1
    local budget = CAP
    local function try(args, count)
        if budget <= 0 then
            capped[m] = true
            return
        end
        budget = budget - 1
        call(m, f, args, count)
    end
    -- The wrong self is refused before the native call: excluded calls too.
    for _, s in ipairs(wrongSelves) do
        local args = {unpack(base, 1, n)}
        args[1] = s[1]
        try(args, n)
    end
    if EXCLUDED[key] then return end
    if m.kind ~= "global" and self == nil then  -- no object of the class could be made
        unreached[m.class] = (unreached[m.class] or 0) + 1
        return
    end
    try(base, n)
    -- Too few (none, and one less) and too many arguments.
    try(base, first - 1)
    if n >= first then try(base, n - 1) end
    local more = {unpack(base, 1, n)}
    more[n + 1] = "extra"
    try(more, n + 1)
    -- Each argument in turn: nil and the wrong type first, then the rest.
    local values = {}
    for i, t in ipairs(types) do values[i] = hostile(t) end
    -- Each round also replaces every argument at once.
    for round = 1, 64 do
        local any, together = 0, {unpack(base, 1, n)}
        for i = 1, #types do
            local v = values[i][round]
            if v then
                any = any + 1
                local args = {unpack(base, 1, n)}
                args[first + i - 1] = v[1]
                together[first + i - 1] = v[1]
                try(args, n)
            end
        end
        if any > 1 then try(together, n) end
        if any == 0 then break end
    end
end

-- Strings that name what the test game holds, for constructors that load.
-- A bitmap font in the scratch folder, its page the test game's dot.
local function writeFont()
    local folder = os.getenv("VARN_LUA_TEST_WRITABLE")
    local image = assert(io.open(FileUtils:getInstance():fullPathForFilename("dot.png"), "rb"))
    local page = assert(io.open(folder .. "sweep-page.png", "wb"))
    page:write(image:read("*a"))
    image:close()
    page:close()
    local font = assert(io.open(folder .. "sweep.fnt", "w"))
    font:write('info face="sweep" size=1\ncommon lineHeight=1 base=1 scaleW=1 scaleH=1 pages=1\n',
               'page id=0 file="sweep-page.png"\nchars count=2\n',
               "char id=87 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=0\n",
               "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=1 page=0\n")
    font:close()
    return folder .. "sweep.fnt"
end

-- A loopback listener that never answers keeps a WebSocket connecting.
local listener = require("socket").bind("127.0.0.1", 0)
local SEEDS = {"dot.png", "actors/hero", "actors/hero/actor.plist", "layouts/panel.layout",
               "ShaderPositionTextureColor", "ws://127.0.0.1:" .. select(2, listener:getsockname()) .. "/", writeFont()}
-- Methods that answer an object without changing their receiver much.
local GETTERS = {"^get", "^create", "^clone", "^copy", "^read", "^programForKey", "^fromNode", "^objectAt",
                 "^addImage", "^spriteFrameByName", "^animationByName"}

local function answersObject(m)
    local name = (m.results or ""):match("^[%w_]+")
    return name and classes[name] ~= nil
end

local function isGetter(m)
    if m.kind == "class" then return true end
    for _, pattern in ipairs(GETTERS) do
        if m.name:match(pattern) then return true end
    end
    return false
end

-- Every object of `name` (or derived) in `list`, at most `limit`.
local function objectsOf(name, limit)
    local out = {}
    for other, objects in pairs(pool) do
        if derives(other, name) then
            for _, v in ipairs(objects) do
                if #out < limit and not tolua.isnull(v) then out[#out + 1] = v end
            end
        end
    end
    return out
end

-- Calls `f` on `receiver` with plausible arguments, each string replaced by
-- `seed` and each number by `number` when given; what it answers joins
-- `list`. A single object argument is tried with each candidate object.
local function construct(f, receiver, types, seed, number, list)
    local args, objectAt = {receiver}, nil
    for i, t in ipairs(types) do
        local base = t:gsub("%?$", "")
        if seed and base == "string" then args[i + 1] = seed
        elseif number and base == "number" then args[i + 1] = number
        else args[i + 1] = plausible(t) end
        if classes[base] then objectAt = objectAt == nil and i + 1 or false end
    end
    local candidates = objectAt and objectsOf(types[objectAt - 1]:gsub("%?$", ""), 8) or {}
    if #candidates == 0 then candidates = {args[objectAt or 1]} end
    for _, candidate in ipairs(candidates) do
        if objectAt then args[objectAt] = candidate end
        local ok, v = pcall(f, unpack(args, 1, #types + 1))
        if ok then remember(list, v) end
    end
end

-- The object pool: every class function that answers an object is called
-- with plausible arguments and with the seeds (several rounds, as
-- constructors need objects made by others), getters on the objects made so
-- far too; hostile numbers make the hostile pool.
local function fillPools()
    for round = 1, 3 do
        for _, m in ipairs(reg.members) do
            local key = (m.class or "") .. "." .. m.name
            local f = resolve(m)
            local receiver = m.kind == "class" and _G[m.class] or (m.kind == "method" and objectOf(m.class))
            if receiver and isGetter(m) and answersObject(m) and type(f) == "function" and not EXCLUDED[key] then
                local types = splitTypes(m.arguments)
                for _, number in ipairs({false, 8, 64}) do construct(f, receiver, types, nil, number, pool) end
                for _, seed in ipairs(SEEDS) do construct(f, receiver, types, seed, nil, pool) end
                if round == 1 then
                    for _, number in ipairs({NaN, -1, 2 ^ 31, INF}) do
                        construct(f, receiver, types, nil, number, hostilePool)
                    end
                end
            end
        end
    end
end

-- Every function that takes a handler is called once more with plausible
-- arguments and a careless handler (one that raises, every fifth one that
-- tears the scene apart), for the frames after the sweep to call.
-- An object of `name` that is in the running scene when there is one.
local function runningObjectOf(name)
    for _, v in ipairs(objectsOf(name, 64)) do
        if not v.isRunning or v:isRunning() then return v end
    end
    return objectOf(name)
end

local function armHandlers()
    local armed = 0
    for _, m in ipairs(reg.members) do
        local key = (m.class or "") .. "." .. m.name
        local types = splitTypes(m.arguments or "")
        local f = resolve(m)
        local first = m.kind == "global" and 1 or 2
        local args = {}
        if first == 2 then args[1] = m.kind == "class" and _G[m.class] or runningObjectOf(m.class) end
        local takesHandler = false
        for i, t in ipairs(types) do
            if t:gsub("%?$", "") == "function" then
                takesHandler = true
                armed = armed + 1
                args[first + i - 1] = armed % 5 == 0 and tearDown or raising
            else
                args[first + i - 1] = plausible(t)
            end
        end
        if takesHandler and type(f) == "function" and not EXCLUDED[key] and (first == 1 or args[1] ~= nil) then
            local ok, v = pcall(f, unpack(args, 1, first + #types - 1))
            if ok and derives(classOf(v) or "", "Action") then
                local node = runningObjectOf("Node")
                if node then pcall(node.runAction, node, v) end
            elseif ok and derives(classOf(v) or "", "Node") then
                pcall(scene.addChild, scene, v)
            end
        end
    end
    return armed
end

-- The number of functions the reference lists (`Class:f(...)`, `obj:f(...)`, `f(...)`).
local function referenceFunctionCount()
    local root = os.getenv("VARN_LUA_TEST"):gsub("/tests/lua/[^/]*$", "")
    local file = assert(io.open(root .. "/docs/script-reference.md", "r"))
    local count = 0
    for line in file:lines() do
        local code = line:match("^%- `([^`]*)`")
        if code and code:find("(", 1, true) then count = count + 1 end
    end
    file:close()
    return count
end

local director = Director:getInstance()
scene = Scene:create()
director:runWithScene(scene)

-- Objects that are gone by the time of the sweep: nothing holds them past
-- their first frame.
T.later(1, function()
    dead = {Node:create(), Sprite:create(), Scene:create(), Sequence:create({DelayTime:create(1)})}
    T.eq(#dead, 4, "destroyed objects made")
end, "objects to destroy")

-- Fills the pools and puts the nodes in the running scene, where their
-- actions, schedules and touch handlers fire in the frames that follow.
local function stage()
    fillPools()
    for name, objects in pairs(pool) do
        if derives(name, "Node") and not derives(name, "Scene") then
            for _, v in ipairs(objects) do pcall(scene.addChild, scene, v) end
        end
    end
end

-- One pass over every record; counts the records by kind.
local visited = 0
local function sweepAll()
    local byKind = {}
    for _, m in ipairs(reg.members) do
        if m.kind == "class" or m.kind == "method" or m.kind == "global" then
            if calls < BUDGET then sweep(m) end
            -- Collections on the way, so that what the calls dropped is
            -- finalised while the objects that used it live on.
            visited = visited + 1
            if visited % 50 == 0 then collectgarbage("collect") end
            byKind[m.kind] = (byKind[m.kind] or 0) + 1
        elseif m.kind == "field" then
            sweepField(m)
            byKind.field = (byKind.field or 0) + 1
        end
    end
    return byKind
end

T.later(3, function()
    T.ok(varnTestRegistrations, "the runner's registrations")
    for _, v in ipairs(dead) do T.ok(tolua.isnull(v), "a destroyed object") end
    reg = varnTestRegistrations()
    for _, c in ipairs(reg.classes) do classes[c.name] = c end
    for name in pairs(EXCLUDED) do
        local cls, fn = name:match("^(.-)%.(.*)$")
        local found = false
        for _, m in ipairs(reg.members) do found = found or (m.class == cls and m.name == fn) end
        T.ok(found, "the excluded " .. name .. " is registered")
    end

    -- What the sweep may change of the director's and the files' state.
    local saved = {
        step = director:getFixedDeltaTime(), interval = director:getAnimationInterval(),
        scheduler = director:getScheduler(), actions = director:getActionManager(),
        paths = FileUtils:getInstance():getSearchPaths(), scale = director:getScheduler():getTimeScale(),
    }
    saved.scheduler:retain()
    saved.actions:retain()

    stage()
    local byKind = sweepAll()
    -- The second pass meets the objects as the first left them (positions,
    -- sizes and scales at NaN, children torn away, actions half run).
    sweepAll()

    director:setScheduler(saved.scheduler)
    director:setActionManager(saved.actions)
    saved.scheduler:setTimeScale(saved.scale)
    director:setFixedDeltaTime(saved.step)
    director:setAnimationInterval(saved.interval)
    director:resume()
    director:startAnimation()
    FileUtils:getInstance():setSearchPaths(saved.paths)
    while director:sceneStackDepth() > 1 do director:popScene() end
    director:replaceScene(scene)
    saved.scheduler:release()
    saved.actions:release()

    print(string.format("swept %d functions (%d class functions, %d methods, %d globals) and %d fields in %d calls",
                        swept, byKind.class or 0, byKind.method or 0, byKind.global or 0, byKind.field or 0, calls))
    local cappedCount = 0
    for _ in pairs(capped) do cappedCount = cappedCount + 1 end
    print(string.format("%d functions reached the cap of %d calls", cappedCount, CAP))
    for name, count in pairs(unreached) do
        print(string.format("[ note ] no object of %s could be made: %d of its functions swept on the wrong self only",
                            name, count))
    end
    T.ok(calls < BUDGET, "the sweep within its budget of calls")
    local listed = referenceFunctionCount()
    T.ok(listed > 500, "the reference lists functions")
    T.ok(swept >= listed, string.format("swept %d functions, the reference lists %d", swept, listed))
    table.sort(failures)
    for _, f in ipairs(failures) do print("[ FAULT ] " .. f) end
    T.eq(#failures, 0, "careless calls that did not return or raise a named error")

    -- Once the scene is back (a replacement takes effect at the next
    -- frame), handlers are armed on fresh objects: the swept ones are left
    -- paused, stopped and detached from their schedulers. The frames after
    -- that draw the scene as the sweep left it and run the handlers,
    -- actions and scheduled functions.
    T.later(2, function()
        T.eq(director:getRunningScene(), scene, "the running scene")
        pool = {Scheduler = {director:getScheduler()}, ActionManager = {director:getActionManager()}}
        stage()
        -- Armed from a coroutine that is gone by the time they run: a
        -- handler must not keep the thread that registered it.
        local armed = coroutine.wrap(armHandlers)()
        collectgarbage("collect")
        T.later(30, function()
            print(string.format("%d careless handlers armed; called: %d tear-downs, %d raising", armed,
                                handlerCalls.tearDown, handlerCalls.raising))
            T.ok(director:getRunningScene() == scene, "the scene still runs")
            listener:close()
        end, "frames after the sweep")
    end, "careless handlers armed")
end, "every bound function, called carelessly")
