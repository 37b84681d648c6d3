-- The peer benchmark's scenes for LÖVE 11, the same content as
-- ../varn/scripts/su.lua (see there for the list). PEER_SCENE picks the
-- scene, PEER_FRAMES the frames to run. love.run below is LÖVE's loop
-- without its 1 ms sleep, at a fixed step of 1/60 s, and prints a line every
-- 60 frames in the format of varn-run's --stats: wall time, main-thread CPU
-- (CLOCK_THREAD_CPUTIME_ID) and process CPU (CLOCK_PROCESS_CPUTIME_ID: the
-- rasteriser's threads too) per frame, read after glFinish, as varn-run does.
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } peer_timespec;
int clock_gettime(int clock, peer_timespec* ts);
void* SDL_GL_GetProcAddress(const char* proc);
]]
local CLOCK_MONOTONIC, CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID = 1, 2, 3
local timespec = ffi.new("peer_timespec")
local function seconds(clock)
    ffi.C.clock_gettime(clock, timespec)
    return tonumber(timespec.tv_sec) + tonumber(timespec.tv_nsec) * 1e-9
end
local glFinish = ffi.cast("void (*)(void)", ffi.C.SDL_GL_GetProcAddress("glFinish"))

local sceneName = os.getenv("PEER_SCENE") or "sprites"
local totalFrames = tonumber(os.getenv("PEER_FRAMES") or "") or 300
local H = 640
local FRAMES = { { 1, 1 }, { 67, 1 }, { 133, 1 }, { 1, 67 } }
local lg = love.graphics
local draws = {}   -- called in order every frame
local steps = {}   -- called with the frame number before drawing
local font, images, quads

local function textOf(n)
    local chars = {}
    for i = 0, 19 do chars[#chars + 1] = string.char(33 + (n * 7 + i * 13) % 90) end
    return table.concat(chars)
end

local function movingSprites(count, textures)
    local x, y, r, tex, quad = {}, {}, {}, {}, {}
    for i = 1, count do
        tex[i] = images[math.floor((i - 1) * textures / count) + 1]
        quad[i] = quads[i % 4 + 1]
    end
    steps[#steps + 1] = function(frame)
        for i = 1, count do
            x[i] = (i * 37 + frame * 3) % 1100 + 18
            y[i] = H - ((i * 53 + frame) % 600 + 20)
            r[i] = math.rad((i + frame * 2) % 360)
        end
    end
    draws[#draws + 1] = function()
        for i = 1, count do lg.draw(tex[i], quad[i], x[i], y[i], r[i], 0.5, 0.5, 32, 32) end
    end
end

local function labels(count, changing)
    local texts, x, y = {}, {}, {}
    for i = 1, count do
        texts[i] = lg.newText(font, textOf(i))
        x[i] = (i * 37) % 1000 + 70 - texts[i]:getWidth() / 2
        y[i] = H - ((i * 53) % 600 + 20) - texts[i]:getHeight() / 2
    end
    if changing then
        local strings = {}
        for n = 0, 63 do strings[n] = textOf(n) end
        steps[#steps + 1] = function(frame)
            for i = 1, count do texts[i]:set(strings[(i + frame) % 64]) end
        end
    end
    draws[#draws + 1] = function()
        for i = 1, count do lg.draw(texts[i], x[i], y[i]) end
    end
end

local function mixed(count)
    movingSprites(count, 3)
    local frame = 0
    steps[#steps + 1] = function(f) frame = f end
    draws[#draws + 1] = function()
        -- 20 sprites cycling through four frames, a frame every 0.1 s
        local q = quads[math.floor(frame / 6) % 4 + 1]
        for i = 1, 20 do lg.draw(images[1], q, 60 + i * 50, H - 580, 0, 1, 1, 32, 32) end
        -- 200 shapes
        for i = 1, 100 do
            local sx, sy = (i * 71) % 1080 + 28, H - ((i * 43) % 580 + 30)
            lg.setColor(0.2, 0.6, 1, 0.8)
            lg.circle("fill", sx, sy, 12, 16)
            lg.setColor(1, 0.4, 0.2, 0.8)
            lg.rectangle("fill", sx + 20, sy - 18, 24, 18)
        end
        lg.setColor(1, 1, 1, 1)
    end
    -- a clipped list of 30 entries, 28 pixels apart, in a 300 x 240 view
    local entries = {}
    for i = 1, 30 do entries[i] = lg.newText(font, "Entry " .. i) end
    draws[#draws + 1] = function()
        lg.setScissor(780, H - 300 - 240, 300, 240)
        local top = H - 300 - 240
        for i = 1, 30 do
            local y = top + (i - 1) * 28
            lg.draw(images[2], quads[4], 780 + 150, y + 14, 0, 4.5, 0.4, 32, 32)
            lg.draw(entries[i], 780 + 150 - entries[i]:getWidth() / 2, y + 14 - entries[i]:getHeight() / 2)
        end
        lg.setScissor()
    end
    labels(50, false)
end

local function shapesFromLua()
    local frame = 0
    steps[#steps + 1] = function(f) frame = f end
    draws[#draws + 1] = function()
        for i = 1, 1000 do
            local x, y = (i * 37 + frame * 3) % 1100 + 18, H - ((i * 53 + frame) % 600 + 20)
            lg.setColor((i % 5) / 5, 0.5, 1, 1)
            lg.circle("fill", x, y, 8, 16)
            lg.setColor(1, (i % 7) / 7, 0.3, 1)
            lg.rectangle("fill", H - y, x % 600, 14, 10)
        end
        lg.setColor(1, 1, 1, 1)
    end
end

function love.load()
    font = lg.newFont("font.ttf", 14)
    images, quads = {}, {}
    for i = 0, 2 do images[i + 1] = lg.newImage("atlas" .. i .. ".png") end
    for f = 1, 4 do quads[f] = lg.newQuad(FRAMES[f][1], FRAMES[f][2], 64, 64, 256, 256) end
    if sceneName == "sprites" then movingSprites(2000, 1)
    elseif sceneName == "mixed" then mixed(2000)
    elseif sceneName == "mixed500" then mixed(500)
    elseif sceneName == "shapes" then shapesFromLua()
    elseif sceneName == "labels_change" then labels(500, true)
    elseif sceneName == "labels_static" then labels(1000, false)
    elseif sceneName == "empty" then
    else error("unknown scene " .. sceneName) end
    print("peer scene: " .. sceneName)
end

function love.run()
    love.load()
    local frame, intervalFrames = 0, 0
    local wallStart, cpuStart, processStart
    return function()
        love.event.pump()
        for name, a in love.event.poll() do
            if name == "quit" then return a or 0 end
        end
        frame = frame + 1
        for _, f in ipairs(steps) do f(frame) end
        lg.origin()
        lg.clear(0, 0, 0, 1)
        for _, f in ipairs(draws) do f() end
        lg.present()
        if not wallStart then
            wallStart, cpuStart = seconds(CLOCK_MONOTONIC), seconds(CLOCK_THREAD_CPUTIME_ID)
            processStart = seconds(CLOCK_PROCESS_CPUTIME_ID)
        else
            intervalFrames = intervalFrames + 1
            if intervalFrames == 60 or frame == totalFrames then
                glFinish()
                local wall, cpu = seconds(CLOCK_MONOTONIC), seconds(CLOCK_THREAD_CPUTIME_ID)
                local process = seconds(CLOCK_PROCESS_CPUTIME_ID)
                io.write(string.format("love: frame %d: %.2f ms per frame, %.2f ms main-thread CPU, %.2f ms process CPU\n",
                                       frame, (wall - wallStart) * 1000 / intervalFrames,
                                       (cpu - cpuStart) * 1000 / intervalFrames,
                                       (process - processStart) * 1000 / intervalFrames))
                io.flush()
                wallStart, cpuStart, processStart, intervalFrames = wall, cpu, process, 0
            end
        end
        if frame >= totalFrames then return 0 end
    end
end
