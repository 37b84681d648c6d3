-- A small assertion library for script-level tests.
--
--   local T = require "testlib"
--   T.test("name", function() T.eq(1 + 1, 2) end)
--   T.later(3, function() ... end)   -- runs after three frames
--   T.afterSeconds(0.5, function() ... end)  -- after half a second of the
--                                    -- director's clock (the runner's fixed step)
--   T.hold() / T.release()           -- keep the test open without a timer
--   T.skip("no GPU surface")         -- checks that cannot run here: reported,
--                                    -- and the file counts as skipped
--
-- The runner asks the global varnTestStatus() after each frame: 0 while the
-- test runs, then 1 (all passed), 2 (something failed) or 3 (nothing failed,
-- some checks skipped).
local T = {}

local failures, passes = 0, 0
local skips = {}
local deferred = {}
local timed = {}
local holds = 0
local loaded = false

local function describe(v)
    if type(v) == "string" then return string.format("%q", v) end
    return tostring(v)
end

local function fail(message, level)
    error(message, (level or 1) + 1)
end

function T.eq(actual, expected, what)
    if actual ~= expected then
        fail(string.format("%s: expected %s, got %s", what or "value", describe(expected), describe(actual)), 2)
    end
end

function T.ok(value, what)
    if not value then fail((what or "condition") .. " does not hold", 2) end
    return value
end

-- Calls fn, which must raise; `text` (plain, optional) must occur in the
-- message. Returns the message.
function T.raises(fn, text)
    local ok, err = pcall(fn)
    if ok then fail("expected an error" .. (text and (" containing " .. describe(text)) or ""), 2) end
    err = tostring(err)
    if text and not err:find(text, 1, true) then
        fail(string.format("error %s does not contain %s", describe(err), describe(text)), 2)
    end
    return err
end

local function report(name, ok, err)
    if ok then
        passes = passes + 1
        print("[ pass ] " .. name)
    else
        failures = failures + 1
        print("[ FAIL ] " .. name .. ": " .. tostring(err))
    end
end

function T.test(name, fn)
    report(name, xpcall(fn, debug.traceback))
end

function T.later(frames, fn, name)
    deferred[#deferred + 1] = { frames = frames, fn = fn, name = name or "deferred check" }
end

-- Seconds are those of the director's clock: the frames' delta times, which
-- the runner fixes, so the wait is the same on any machine.
function T.afterSeconds(seconds, fn, name)
    timed[#timed + 1] = { seconds = seconds, fn = fn, name = name or "timed check" }
end

function T.skip(reason)
    skips[#skips + 1] = reason
    print("[ SKIP ] " .. tostring(reason))
end

function T.hold() holds = holds + 1 end
function T.release() holds = holds - 1 end
function T.fail(message) report("explicit failure", false, message) end
-- Failures so far (a test that restarts its Lua state carries them over).
function T.failureCount() return failures end

-- Values that survive a restart of the Lua state (kept in the writable folder).
local function stashPath(key) return os.getenv("VARN_LUA_TEST_WRITABLE") .. "testlib-" .. key end

function T.stash(key, value)
    local f = assert(io.open(stashPath(key), "w"))
    f:write(value)
    f:close()
end

function T.unstash(key)
    local f = io.open(stashPath(key), "r")
    if not f then return nil end
    local v = f:read("*a")
    f:close()
    return v
end

function T.runFile(path)
    local chunk, err = loadfile(path)
    if not chunk then
        report(path, false, err)
    else
        local ok, e = xpcall(chunk, debug.traceback)
        if not ok then report(path, false, e) end
    end
    loaded = true
end

function varnTestStatus()
    for i = #deferred, 1, -1 do
        local d = deferred[i]
        d.frames = d.frames - 1
        if d.frames <= 0 then
            table.remove(deferred, i)
            report(d.name, xpcall(d.fn, debug.traceback))
        end
    end
    local dt = Director:getInstance():getDeltaTime()
    for i = #timed, 1, -1 do
        local d = timed[i]
        d.seconds = d.seconds - dt
        if d.seconds <= 1e-6 then
            table.remove(timed, i)
            report(d.name, xpcall(d.fn, debug.traceback))
        end
    end
    if not loaded or #deferred > 0 or #timed > 0 or holds > 0 then return 0 end
    if passes + failures == 0 and #skips == 0 then
        print("[ FAIL ] the test file ran no test")
        return 2
    end
    print(string.format("%d passed, %d failed, %d skipped", passes, failures, #skips))
    if failures > 0 then return 2 end
    return #skips > 0 and 3 or 1
end

return T
