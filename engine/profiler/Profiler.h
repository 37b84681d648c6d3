#pragma once
// The frame profiler: named scopes and counters on any thread, written as a
// trace (the Trace Event Format's JSON, which Perfetto's UI and Chromium's
// about:tracing open) while tracing is on.
//
// Off, every call is one branch on a flag. On, a scope costs two time
// stamps and two records in a buffer of the calling thread; nothing is
// written until the trace stops. Scope and counter names are kept by
// pointer: pass literals, or intern() names made at run time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace engine::profiler {

namespace detail {
extern std::atomic<bool> gTracing;
void begin(const char* name);
void end();
void counter(const char* name, double value);
}  // namespace detail

inline bool tracing() { return detail::gTracing.load(std::memory_order_relaxed); }

inline void beginScope(const char* name) {
    if (tracing()) detail::begin(name);
}
inline void endScope() {
    if (tracing()) detail::end();
}
inline void counter(const char* name, double value) {
    if (tracing()) detail::counter(name, value);
}

// A scope for the rest of a block. The end is recorded only if the begin
// was, so a trace that starts or stops inside the block stays balanced.
class Scope {
public:
    explicit Scope(const char* name) : open_(tracing()) {
        if (open_) detail::begin(name);
    }
    ~Scope() {
        if (open_ && tracing()) detail::end();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    bool open_;
};

// A lasting copy of `name` (the same pointer for the same text).
const char* intern(const std::string& name);

// Names the calling thread in the trace (its work shows as that row).
void setThreadName(const char* name);

// Starts recording; the trace is written to `path` by stopTrace. With
// frames, only frames first … last (counted by frameBegin, from 0) are
// recorded. False, with the reason, when a trace is already running.
bool startTrace(const std::string& path, std::string* error, long firstFrame = 0, long lastFrame = -1);
// Writes the trace and stops. False, with the reason, when it cannot be written.
bool stopTrace(std::string* error);
bool traceRunning();

// The frame loop: a "frame" scope each, and the frame counters sampled at
// its end. Frames outside the chosen range record nothing. A host that
// does work for the frame before the director's step (input) begins the
// frame itself; the step's own frameBegin then does nothing.
void frameBegin();
void frameEnd();
// A value sampled at the end of every recorded frame, as a counter.
void addFrameCounter(const char* name, std::function<double()> sample);

// Scopes a script left open on the main thread (begun from Lua and never
// ended) are closed at the end of each frame.

// Time spent in script calls on the main thread (outermost calls only),
// measured while switched on (the statistics overlay shows it per frame).
void setTimingScripts(bool on);
double takeScriptSeconds();  // since the last take

namespace detail {
extern std::atomic<bool> gTimingScripts;
void scriptCallBegan();
void scriptCallEnded();
}  // namespace detail

// Around a call into the scripts: counts its time while timing is on.
class ScriptCallTimer {
public:
    ScriptCallTimer() : on_(detail::gTimingScripts.load(std::memory_order_relaxed)) {
        if (on_) detail::scriptCallBegan();
    }
    ~ScriptCallTimer() {
        if (on_) detail::scriptCallEnded();
    }
    ScriptCallTimer(const ScriptCallTimer&) = delete;
    ScriptCallTimer& operator=(const ScriptCallTimer&) = delete;

private:
    bool on_;
};

}  // namespace engine::profiler
