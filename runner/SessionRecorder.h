#pragma once
// varn-run --record FILE: every input of a window session written in the
// --events format, each line with the frame it was delivered in, so that
// `varn-run GAME --events FILE --fixed-dt S --headless` plays the session
// again frame by frame.
#include <string>

#include "engine/renderer/gl/GLContext.h"

namespace varn_runner {

// How a recorded session file begins (an earlier one may be replaced).
extern const char* const kSessionFileStart;

class SessionRecorder {
public:
    // Starts a recording of a session in a window of the given size.
    void begin(const std::string& path, int width, int height, float fixedDt);
    bool recording() const { return !path_.empty(); }
    // The event as an events-file line at `frame` (nothing for events the
    // format has no word for).
    void record(int frame, const engine::WindowEvent& event);
    // Writes the file; false with the reason when it cannot be written.
    bool finish(std::string* error);

    // The events-file line of an event ("" when it has none), without the frame.
    static std::string line(const engine::WindowEvent& event);

private:
    std::string path_;
    std::string text_;
};

}  // namespace varn_runner
