/*
 * Runs the two profiling outputs of a session: the engine's frame trace, and a script sampler made
 * of Lua snippets executed in the game's own state. start() therefore needs the game's Lua state
 * to exist already if a script profile is wanted. Each path member is set only once its output has
 * started, and finish() uses it to decide what to stop and write.
 */
#include "Tracing.h"

#include <cstdio>

#include "RunnerOptions.h"
#include "audio/AudioLifecycle.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/profiler/MemoryUsage.h"
#include "engine/profiler/Profiler.h"
#include "engine/renderer/Renderer.h"
#include "engine/script/LuaEngine.h"

namespace varn_runner {

// main.cpp compares this with the first bytes of an existing file before --trace may replace it,
// so it has to match how a trace begins.
const char* const kTraceFileStart = "{\"displayTimeUnit\"";
// The folded format has no heading: any earlier file of that name (outside
// the game's folders) may be replaced.
const char* const kLuaProfileFileStart = "";

namespace {

// Folded stacks ("file:line;file:line count", callers first) of LuaJIT's
// own sampling profiler, one sample per millisecond of script time.
const char* const kStartLuaSampler = R"(
local profile = require("jit.profile")
local counts = {}
__varn_lua_profile = counts
profile.start("li1", function(thread, samples)
    local stack = profile.dumpstack(thread, "pl;", -64):gsub(";$", "")
    counts[stack] = (counts[stack] or 0) + samples
end)
)";

// Picks up the table that the start snippet left in a global and clears it afterwards. A stack
// "a.lua:3;b.lua:7" counted 5 times becomes the line "a.lua:3;b.lua:7 5". Sorting gives a stable
// order, which pairs() does not. The "or {}" covers a state that never ran the start snippet.
const char* const kStopLuaSampler = R"(
require("jit.profile").stop()
local lines = {}
for stack, count in pairs(__varn_lua_profile or {}) do lines[#lines + 1] = stack .. " " .. count end
table.sort(lines)
__varn_lua_profile = nil
return table.concat(lines, "\n")
)";

// Looked up afresh on each use and not kept, because a script reload can rebuild the state and
// leave an old pointer dangling. Callers must handle null.
lua_State* gameState() {
    engine::LuaEngine* lua = engine::LuaEngine::existingEngine();
    return lua ? lua->getLuaState() : nullptr;
}

void addFrameCounters() {
    // The flag lasts for the whole process, so a second start() does not register the same
    // counters twice.
    static bool added = false;
    if (added) return;
    added = true;
    using engine::Director;
    engine::profiler::addFrameCounter("draw calls", [] { return double(Director::getInstance()->getRenderStats().drawCalls); });
    engine::profiler::addFrameCounter("commands", [] { return double(Director::getInstance()->getRenderStats().commands); });
    engine::profiler::addFrameCounter("batches", [] { return double(Director::getInstance()->getRenderStats().batches); });
    engine::profiler::addFrameCounter("culled", [] { return double(Director::getInstance()->getRenderStats().culled); });
    engine::profiler::addFrameCounter("lua memory (bytes)", [] {
        lua_State* L = gameState();
        // Lua reports whole kilobytes and the remaining bytes separately: 2 and 100 give 2 * 1024
        // + 100 = 2148 bytes.
        return L ? double(lua_gc(L, LUA_GCCOUNT, 0)) * 1024.0 + double(lua_gc(L, LUA_GCCOUNTB, 0)) : 0.0;
    });
    engine::profiler::addFrameCounter("texture memory (bytes)", [] { return double(engine::profiler::textureBytes()); });
    engine::profiler::addFrameCounter("playing sounds", [] { return double(playingSoundCount()); });
}

}  // namespace

bool ProfilingSession::start(const Options& options, std::string* error) {
    if (!options.trace.empty()) {
        addFrameCounters();
        if (!engine::profiler::startTrace(options.trace, error, options.traceFirstFrame, options.traceLastFrame))
            return false;
        // Set before the sampler is tried, so if that fails, a later finish() still stops the
        // trace.
        tracePath_ = options.trace;
    }
    if (!options.luaProfile.empty()) {
        lua_State* L = gameState();
        // A failed snippet leaves its message on the Lua stack. It is copied into the error first
        // and popped after, which keeps the game's stack balanced.
        if (!L || luaL_dostring(L, kStartLuaSampler) != 0) {
            *error = std::string("cannot start the script sampler: ") + (L ? lua_tostring(L, -1) : "no Lua state");
            if (L) lua_pop(L, 1);
            return false;
        }
        luaProfilePath_ = options.luaProfile;
    }
    return true;
}

bool ProfilingSession::finish(std::string* error) {
    // A trace that fails does not keep the script profile from being written. If both fail, the
    // error holds the profile's reason.
    bool ok = true;
    if (!tracePath_.empty()) {
        if (engine::profiler::stopTrace(error)) std::printf("varn-run: trace written to %s\n", tracePath_.c_str());
        else ok = false;
    }
    if (!luaProfilePath_.empty()) {
        lua_State* L = gameState();
        std::string folded;
        if (L && luaL_dostring(L, kStopLuaSampler) == 0) {
            folded = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
            lua_pop(L, 1);
        } else if (L) {
            lua_pop(L, 1);  // the state was rebuilt by a reload: its samples are gone
        }
        // table.concat puts newlines only between lines, so the last one is added here. With no
        // samples the text stays empty, and an empty file is still written and counts as success.
        if (!folded.empty()) folded += "\n";
        if (engine::FileUtils::writeFileAtomically(luaProfilePath_, folded.data(), folded.size())) {
            std::printf("varn-run: script profile written to %s\n", luaProfilePath_.c_str());
        } else {
            *error = "cannot write the script profile " + luaProfilePath_;
            ok = false;
        }
    }
    return ok;
}

}  // namespace varn_runner
