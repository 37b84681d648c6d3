/*
 * Records scopes and counters into one buffer per thread and writes them out as a JSON trace.
 * startTrace empties the buffers and sets the frame range, frameBegin and frameEnd switch
 * recording on and off at its edges, and stopTrace turns the buffers into text and saves it. The
 * registry's mutex guards the list of threads and each buffer has its own for its events; where
 * both are held, the registry's is taken first. Separately from the trace, a small clock sums the
 * time spent in outermost script calls until it is collected.
 */
#include "engine/profiler/Profiler.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/platform/FileUtils.h"

namespace engine::profiler {

namespace detail {
std::atomic<bool> gTracing{false};
std::atomic<bool> gTimingScripts{false};
}

namespace {

struct Event {
    // Only the pointer is kept, so the text must live until the trace is written; intern gives
    // such a pointer. Null for 'E' events.
    const char* name;
    int64_t nanoseconds;
    double value;  // counters
    char phase;    // 'B' begin, 'E' end, 'C' counter
};

// One per thread that recorded anything; owned by the registry so that a
// thread may end before the trace is written.
struct ThreadBuffer {
    std::mutex mutex;  // the owning thread appends, the writer reads
    int id = 0;
    std::string name;
    std::vector<Event> events;
    // Scopes begun and not yet ended on this thread.
    int depth = 0;
};

struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<ThreadBuffer>> threads;
    std::unordered_set<std::string> names;
    std::vector<std::pair<const char*, std::function<double()>>> frameCounters;
    std::string path;
    bool running = false;
    // Both ends of the range are included, and a negative lastFrame never matches, so recording
    // then runs until stopTrace.
    long firstFrame = 0, lastFrame = -1, frame = 0;
    bool frameOpen = false;  // frameBegin ran, frameEnd not yet
    ThreadBuffer* mainThread = nullptr;
};

Registry& registry() {
    static Registry* r = new Registry;  // threads may record during exit
    return *r;
}

int64_t now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The registry is locked only on a thread's first call; later calls use the cached pointer, which
// stays valid because buffers are held by unique_ptr and not removed. Ids count from 1 in order of
// first use.
ThreadBuffer& thisThread() {
    thread_local ThreadBuffer* buffer = nullptr;
    if (!buffer) {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.threads.push_back(std::make_unique<ThreadBuffer>());
        buffer = r.threads.back().get();
        buffer->id = static_cast<int>(r.threads.size());
    }
    return *buffer;
}

void record(ThreadBuffer& thread, const char* name, char phase, double value = 0) {
    std::lock_guard<std::mutex> lock(thread.mutex);
    // The time is taken under the lock, so a buffer's events stay in time order, which traceJson
    // relies on.
    thread.events.push_back({name, now(), value, phase});
}

void appendEscaped(std::string* out, const char* text) {
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out->push_back('\\');
            out->push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out->append(buf);
        } else {
            out->push_back(static_cast<char>(c));
        }
    }
}

// The Trace Event Format: one object with the event list; times in
// microseconds from the first event.
std::string traceJson(Registry& r) {
    int64_t origin = INT64_MAX;
    for (auto& thread : r.threads) {
        std::lock_guard<std::mutex> lock(thread->mutex);
        // The front event is the thread's earliest, so comparing the fronts finds the start of the
        // whole trace.
        if (!thread->events.empty()) origin = std::min(origin, thread->events.front().nanoseconds);
    }
    std::string out = "{\"displayTimeUnit\":\"ms\",\"traceEvents\":[\n";
    bool first = true;
    char buf[96];
    for (auto& thread : r.threads) {
        std::lock_guard<std::mutex> lock(thread->mutex);
        if (thread->events.empty() && thread->name.empty()) continue;
        if (!thread->name.empty()) {
            std::snprintf(buf, sizeof buf, "%s{\"ph\":\"M\",\"pid\":1,\"tid\":%d,\"name\":\"thread_name\",", first ? "" : ",\n",
                          thread->id);
            out += buf;
            out += "\"args\":{\"name\":\"";
            appendEscaped(&out, thread->name.c_str());
            out += "\"}}";
            first = false;
        }
        for (const Event& e : thread->events) {
            // Three decimals keep whole nanoseconds: 1234567 ns after the origin is written as
            // 1234.567.
            std::snprintf(buf, sizeof buf, "%s{\"ph\":\"%c\",\"pid\":1,\"tid\":%d,\"ts\":%.3f", first ? "" : ",\n",
                          e.phase, thread->id, double(e.nanoseconds - origin) / 1000.0);
            out += buf;
            first = false;
            // An end closes the latest open scope of its thread and has a null name, so it must
            // leave before the name is escaped.
            if (e.phase == 'E') {
                out += "}";
                continue;
            }
            out += ",\"name\":\"";
            appendEscaped(&out, e.name);
            out += "\"";
            if (e.phase == 'C') {
                std::snprintf(buf, sizeof buf, ",\"args\":{\"value\":%.17g}", e.value);
                out += buf;
            }
            out += "}";
        }
    }
    out += "\n]}\n";
    return out;
}

}  // namespace

namespace detail {

void begin(const char* name) {
    ThreadBuffer& thread = thisThread();
    ++thread.depth;
    record(thread, name, 'B');
}

void end() {
    ThreadBuffer& thread = thisThread();
    if (thread.depth == 0) return;  // an end without its begin (a script's, or a trace started inside)
    --thread.depth;
    record(thread, nullptr, 'E');
}

void counter(const char* name, double value) { record(thisThread(), name, 'C', value); }

}  // namespace detail

const char* intern(const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Set elements keep their address when the table grows and none is erased, so the pointer
    // stays good for the life of the process. Equal names share one pointer.
    return r.names.insert(name).first->c_str();
}

void setThreadName(const char* name) {
    // Fetched before its mutex is locked, since a first call locks the registry and the order is
    // registry, then thread.
    ThreadBuffer& thread = thisThread();
    std::lock_guard<std::mutex> lock(thread.mutex);
    thread.name = name;
}

bool startTrace(const std::string& path, std::string* error, long firstFrame, long lastFrame) {
    Registry& r = registry();
    if (r.running) {
        if (error) *error = "a trace is already being recorded (" + r.path + ")";
        return false;
    }
    if (lastFrame >= 0 && lastFrame < firstFrame) {
        if (error) *error = "the last traced frame comes before the first";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        for (auto& thread : r.threads) {
            std::lock_guard<std::mutex> threadLock(thread->mutex);
            thread->events.clear();
            // Scopes still open from before are forgotten, so their ends find a depth of zero and
            // are left out.
            thread->depth = 0;
        }
    }
    r.path = path;
    r.running = true;
    r.firstFrame = firstFrame;
    r.lastFrame = lastFrame;
    r.frame = 0;
    r.frameOpen = false;
    r.mainThread = &thisThread();
    if (r.mainThread->name.empty()) setThreadName("main");
    // A range that starts at 0 records at once, including work done before the first frameBegin; a
    // later start waits for its frame.
    detail::gTracing = firstFrame == 0;
    return true;
}

bool traceRunning() { return registry().running; }

bool stopTrace(std::string* error) {
    Registry& r = registry();
    if (!r.running) {
        if (error) *error = "no trace is being recorded";
        return false;
    }
    // Recording goes off before the buffers are read, and the trace counts as stopped even if
    // writing the file fails.
    detail::gTracing = false;
    r.running = false;
    std::string json;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        json = traceJson(r);
    }
    const size_t slash = r.path.rfind('/');
    // "out/run.json" creates "out"; "run.json" and "/run.json" have no folder to create.
    if (slash != std::string::npos && slash > 0) FileUtils::createDirectory(r.path.substr(0, slash));
    if (!FileUtils::writeFileAtomically(r.path, json.data(), json.size())) {
        if (error) *error = "cannot write the trace " + r.path;
        return false;
    }
    return true;
}

void frameBegin() {
    Registry& r = registry();
    if (!r.running || r.frameOpen) return;
    r.frameOpen = true;
    // Switched on before the frame's scope begins, so the first traced frame has its begin event.
    // With a range of 2 to 3, frames 0 and 1 pass unrecorded.
    if (r.frame == r.firstFrame) detail::gTracing = true;
    beginScope("frame");
}

void frameEnd() {
    Registry& r = registry();
    if (!r.running || !r.frameOpen) return;
    if (tracing()) {
        std::vector<std::pair<const char*, std::function<double()>>> counters;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            // Copied so the samplers run without the registry's mutex; one that calls intern or
            // addFrameCounter would otherwise lock it twice.
            counters = r.frameCounters;
        }
        for (auto& c : counters) counter(c.first, c.second());
        ThreadBuffer& main = thisThread();
        while (main.depth > 1) detail::end();  // scopes a script left open
        endScope();                            // the frame
    }
    // Comes after the scopes are closed, so the last frame still gets its end event.
    if (r.frame == r.lastFrame) detail::gTracing = false;
    r.frameOpen = false;
    ++r.frame;
}

// The name is stored as a pointer and must outlive the registry's use of it. Counters stay
// registered from one trace to the next.
void addFrameCounter(const char* name, std::function<double()> sample) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.frameCounters.emplace_back(name, std::move(sample));
}

namespace {
int gScriptDepth = 0;  // main thread only
int64_t gScriptStart = 0;
int64_t gScriptNanoseconds = 0;
}  // namespace

void setTimingScripts(bool on) { detail::gTimingScripts = on; }

// Returns the time gathered since the last call and starts again from zero. A script call still
// running is not included until it ends.
double takeScriptSeconds() {
    const double seconds = double(gScriptNanoseconds) / 1e9;
    gScriptNanoseconds = 0;
    return seconds;
}

namespace detail {

void scriptCallBegan() {
    // Only the outermost call starts the clock, so nested calls are not counted twice: 10 ms with
    // 4 ms nested inside adds 10, not 14.
    if (gScriptDepth++ == 0) gScriptStart = now();
}

void scriptCallEnded() {
    // An end without a begin leaves the depth at zero and adds nothing.
    if (gScriptDepth > 0 && --gScriptDepth == 0) gScriptNanoseconds += now() - gScriptStart;
}

}  // namespace detail

}  // namespace engine::profiler
