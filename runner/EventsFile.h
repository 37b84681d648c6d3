#pragma once
// The text of an --events file (the format is described in LifeCycle.h),
// read into events without delivering them: one function of its own, so
// that a fuzz target reads hostile files through it alone.
#include <string>
#include <vector>

namespace varn_runner {

struct ScriptedEvent {
    int frame = 0;
    int line = 0;
    std::string name;
    int id = 0;
    float x = 0, y = 0;
    std::string text;
};

// The events of `text`, in frame order and file order within a frame; false
// with "PATH:LINE: reason" in `error` at the first bad line (`path` names the
// file in the message).
bool parseEventsFile(const std::string& text, const std::string& path, std::vector<ScriptedEvent>* events,
                     std::string* error);

}  // namespace varn_runner
