#pragma once
// What the desktop host hands the game besides the mouse: the window's
// focus and minimising (the application going to the background and back,
// as the Java shell's pause and resume), Escape as the back key, and the
// events of an --events file, which script the same at given frames so that
// headless runs (tests, CI) cover them.
//
// An --events file has one event per line, "FRAME EVENT [ARGUMENTS]", the
// event delivered before that frame (0 is the first) is drawn; '#' starts a
// comment. Events:
//   focus-lost, focus-gained     the window loses or gets the focus
//   minimize, restore            the window is minimised or restored
//   pause, resume                the application goes to the background / returns
//   back, menu                   the back key (Escape) and the menu key
//   touch-began ID X Y           touches in window pixels, origin top-left
//   touch-moved ID X Y
//   touch-ended ID X Y
//   touch-cancelled ID X Y
//   text TEXT                    typed text (the rest of the line)
//   delete, return               the keyboard's delete and return keys
//   key r, key f3                the host's reload and statistics keys
//   quit                         the window is closed
// The game is in the background while the window is minimised or without
// focus (or after "pause" until "resume").
#include <functional>
#include <string>
#include <vector>

#include "EventsFile.h"
#include "engine/renderer/gl/GLContext.h"

namespace varn_runner {

class LifeCycle {
public:
    // Window events of the life cycle and the keys; false for the others
    // (touches, quit), which the caller handles.
    bool handleWindowEvent(const engine::WindowEvent& event);
    // The desktop host's own keys (R reloads, F3 shows the statistics).
    void setHostKeyHandler(std::function<void(engine::WindowEvent::Kind)> handler) { hostKeys_ = std::move(handler); }

private:
    void update();
    bool focused_ = true;
    bool minimized_ = false;
    std::function<void(engine::WindowEvent::Kind)> hostKeys_;
};

class EventScript {
public:
    // False with "FILE:LINE: reason" in `error`.
    bool load(const std::string& path, std::string* error);
    // Delivers the events of `frame`; false once a "quit" came.
    bool deliver(int frame, LifeCycle* lifeCycle);
    // Events after the last frame of the run, as warnings ("FILE:LINE: ...").
    std::vector<std::string> eventsPast(int lastFrame) const;
    const std::vector<ScriptedEvent>& events() const { return events_; }

private:
    std::string path_;
    std::vector<ScriptedEvent> events_;  // in frame order, file order within a frame
    size_t next_ = 0;
};

}  // namespace varn_runner
