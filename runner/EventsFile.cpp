/*
 * Turns the text of an events file into a list sorted by frame, or stops at the first bad line
 * with its place and reason. Each line loses its comment, then yields a frame number, an event
 * name and the arguments that name calls for. Results gather in a local list and reach the caller
 * by a swap at the end, so a failed parse leaves the caller's events untouched.
 */
#include "EventsFile.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace varn_runner {

namespace {

bool isTouch(const std::string& name) {
    return name == "touch-began" || name == "touch-moved" || name == "touch-ended" || name == "touch-cancelled";
}

bool knownEvent(const std::string& name) {
    static const char* const names[] = {"focus-lost", "focus-gained", "minimize", "restore", "pause", "resume",
                                        "back",       "menu",         "text",     "delete",   "return", "quit",
                                        "key"};
    for (const char* n : names)
        if (name == n) return true;
    return isTouch(name);
}

}  // namespace

bool parseEventsFile(const std::string& fileText, const std::string& path, std::vector<ScriptedEvent>* events,
                     std::string* error) {
    std::istringstream in(fileText);
    std::vector<ScriptedEvent> parsed;
    std::string text;
    for (int lineNo = 1; std::getline(in, text); ++lineNo) {
        // The cut applies to typed text too: "5 text a#b" types "a". Without a '#', find gives
        // npos and substr keeps the whole line.
        const size_t hash = text.find('#');
        const std::string content = text.substr(0, hash);
        std::istringstream fields(content);
        std::string frame;
        if (!(fields >> frame)) continue;  // blank or comment
        auto fail = [&](const std::string& reason) {
            *error = path + ":" + std::to_string(lineNo) + ": " + reason;
            return false;
        };
        char* end = nullptr;
        const long f = std::strtol(frame.c_str(), &end, 10);
        // An overflowing number comes back from strtol as LONG_MAX or LONG_MIN and fails the range
        // test, so the cast to int below cannot truncate.
        if (end == frame.c_str() || *end != '\0' || f < 0 || f > 100000000) {
            return fail("the frame must be a number from 0, got \"" + frame + "\"");
        }
        ScriptedEvent e;
        e.frame = static_cast<int>(f);
        e.line = lineNo;
        if (!(fields >> e.name)) return fail("no event after the frame");
        if (!knownEvent(e.name)) return fail("unknown event \"" + e.name + "\"");
        if (e.name == "text") {
            std::string rest;
            std::getline(fields, rest);
            // Only the separating space goes: "3 text" followed by two spaces and "hi" types "
            // hi".
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            if (rest.empty()) return fail("text wants the text to type");
            e.text = rest;
        } else if (isTouch(e.name)) {
            if (!(fields >> e.id >> e.x >> e.y)) return fail(e.name + " wants ID X Y");
        } else if (e.name == "key") {
            if (!(fields >> e.text) || (e.text != "r" && e.text != "f3")) return fail("key wants r or f3");
        }
        std::string extra;
        if (e.name != "text" && (fields >> extra)) return fail("unexpected \"" + extra + "\" after " + e.name);
        parsed.push_back(e);
    }
    // Stable, so events of one frame keep their file order; EventScript::deliver walks the list
    // once and needs ascending frames.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    events->swap(parsed);
    return true;
}

}  // namespace varn_runner
