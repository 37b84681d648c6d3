/*
 * Turns window events into text lines for the --events format and keeps them in memory until the
 * session ends. begin() sets the path and the heading, record() appends lines, and finish() writes
 * the whole text at once. The path doubles as the switch: while it is empty, record() and finish()
 * do nothing.
 */
#include "SessionRecorder.h"

#include <cmath>
#include <cstdio>

#include "engine/platform/FileUtils.h"

namespace varn_runner {

// Must stay the exact start of the heading that begin() writes: main.cpp compares it with the
// first bytes of an existing file, and a mismatch refuses the next recording over it unless
// --force is given.
const char* const kSessionFileStart = "# recorded by varn-run";

namespace {

// Touch positions in whole window pixels (what a mouse gives).
std::string touch(const char* name, const engine::WindowEvent& e) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s 0 %ld %ld", name, std::lround(e.x), std::lround(e.y));
    return buf;
}

}  // namespace

void SessionRecorder::begin(const std::string& path, int width, int height, float fixedDt) {
    path_ = path;
    char header[256];
    // Both heading lines start with "#", so a replay skips them. A fixedDt of 0 is written as
    // 1/60, which %g prints as 0.0166667.
    std::snprintf(header, sizeof header,
                  "# recorded by varn-run in a %dx%d window; replay with\n"
                  "#   varn-run GAME --headless --size %dx%d --fixed-dt %g --events FILE\n",
                  width, height, width, height, fixedDt > 0 ? fixedDt : 1.0f / 60);
    text_ = header;
}

std::string SessionRecorder::line(const engine::WindowEvent& e) {
    using engine::WindowEvent;
    switch (e.kind) {
        case WindowEvent::TouchBegan: return touch("touch-began", e);
        case WindowEvent::TouchMoved: return touch("touch-moved", e);
        case WindowEvent::TouchEnded: return touch("touch-ended", e);
        case WindowEvent::Quit: return "quit";
        case WindowEvent::FocusLost: return "focus-lost";
        case WindowEvent::FocusGained: return "focus-gained";
        case WindowEvent::Minimized: return "minimize";
        case WindowEvent::Restored: return "restore";
        case WindowEvent::KeyBack: return "back";
        case WindowEvent::KeyMenu: return "menu";
        case WindowEvent::KeyReload: return "key r";
        case WindowEvent::KeyStats: return "key f3";
        // The events file reads "#" as a comment: such text cannot be kept.
        case WindowEvent::TextInput:
            // A newline would split the entry into two lines. The empty result makes record() drop
            // the event.
            return e.text.empty() || e.text.find_first_of("#\n") != std::string::npos ? "" : "text " + e.text;
        case WindowEvent::DeleteBackward: return "delete";
        case WindowEvent::Return: return "return";
    }
    return "";
}

void SessionRecorder::record(int frame, const engine::WindowEvent& event) {
    if (path_.empty()) return;
    const std::string text = line(event);
    // A touch beginning at (100.4, 50.6) in frame 12 becomes "12 touch-began 0 100 51".
    if (!text.empty()) text_ += std::to_string(frame) + " " + text + "\n";
}

bool SessionRecorder::finish(std::string* error) {
    // Not recording counts as success, so the caller need not check first.
    if (path_.empty()) return true;
    if (!engine::FileUtils::writeFileAtomically(path_, text_.data(), text_.size())) {
        *error = "cannot write the recorded session " + path_;
        return false;
    }
    std::printf("varn-run: session recorded to %s\n", path_.c_str());
    return true;
}

}  // namespace varn_runner
