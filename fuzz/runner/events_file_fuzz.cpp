// libFuzzer target: the runner's --events file reader on any text. A file it
// takes holds only known events with frames in range, in frame order (file
// order within a frame), one per line at most; written back as an events
// file of its own it reads the same. A file it refuses names the file and a
// line of it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runner/EventsFile.h"

namespace {

using varn_runner::ScriptedEvent;

bool isTouch(const std::string& name) { return name.compare(0, 6, "touch-") == 0; }

bool same(const ScriptedEvent& a, const ScriptedEvent& b) {
    return a.frame == b.frame && a.name == b.name && a.id == b.id && a.text == b.text &&
           (a.x == b.x || (std::isnan(a.x) && std::isnan(b.x))) && (a.y == b.y || (std::isnan(a.y) && std::isnan(b.y)));
}

// One event a line, in the order given.
std::string written(const std::vector<ScriptedEvent>& events) {
    std::string out;
    char number[64];
    for (const ScriptedEvent& e : events) {
        out += std::to_string(e.frame) + " " + e.name;
        if (e.name == "text" || e.name == "key") {
            out += " " + e.text;
        } else if (isTouch(e.name)) {
            std::snprintf(number, sizeof number, " %d %.9g %.9g", e.id, static_cast<double>(e.x),
                          static_cast<double>(e.y));
            out += number;
        }
        out += "\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptedEvent> events;
    std::string error;
    if (!varn_runner::parseEventsFile(text, "in.events", &events, &error)) {
        if (error.compare(0, 10, "in.events:") != 0 || !events.empty()) std::abort();
        const long line = std::strtol(error.c_str() + 10, nullptr, 10);
        if (line < 1) std::abort();
        return 0;
    }
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (events.size() > lines) std::abort();
    for (size_t i = 0; i < events.size(); ++i) {
        const ScriptedEvent& e = events[i];
        if (e.frame < 0 || e.frame > 100000000 || e.line < 1 || static_cast<size_t>(e.line) > lines) std::abort();
        if (e.name == "text" && (e.text.empty() || e.text.find('\n') != std::string::npos ||
                                 e.text.find('#') != std::string::npos))
            std::abort();
        if (i > 0) {
            const ScriptedEvent& before = events[i - 1];
            if (before.frame > e.frame || (before.frame == e.frame && before.line >= e.line)) std::abort();
        }
    }
    std::vector<ScriptedEvent> again;
    if (!varn_runner::parseEventsFile(written(events), "again", &again, &error) || again.size() != events.size())
        std::abort();
    for (size_t i = 0; i < events.size(); ++i)
        if (!same(events[i], again[i])) std::abort();
    return 0;
}
