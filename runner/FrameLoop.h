#pragma once
// varn-run's frame loop once the game has started: the input of each frame
// (the window's, or an --events file's), the script reloads (R on the error
// screen, a watched file's change), the screenshots, the frame itself or
// the error screen in its place, and the pace (a window keeps to the
// director's animation interval; headless runs go flat out, but for
// headless watching, which keeps to the frame time).
#include <chrono>
#include <cstddef>
#include <string>

#include "ErrorScreen.h"
#include "FrameStats.h"
#include "LifeCycle.h"
#include "RunnerOptions.h"
#include "SessionRecorder.h"
#include "Tracing.h"
#include "Watch.h"
#include "engine/scene/TouchDispatcher.h"

namespace engine {
class GLView;
}

namespace varn_runner {

class FrameLoop {
public:
    // `events`, `watch` and `view` outlive the loop.
    FrameLoop(const Options& options, EventScript* events, FolderWatch* watch, engine::GLView* view);

    // Starts the profiling outputs; false with the reason.
    bool start(std::string* error);
    // Until the frame count, a closed window, a quit, the game's end or
    // (with --exit-on-lua-error) a Lua error.
    void run();
    // The outputs written and the screenshots never reached reported; the
    // run's screenshot drawn when the loop stopped short of it.
    void finish();
    // Touches held by claiming layers, cancelled before the scenes go.
    void cancelTouches() { touches_.cancelAll(); }

    // The run ends on a Lua error (--exit-on-lua-error; the start-up
    // script's errors count too).
    bool luaFailed() const;
    // --screenshot-at frames not written.
    int screenshotsFailed() const { return shotsFailed_; }

private:
    // False once the window closed, a quit came or Escape left the error screen.
    bool deliverInput(int frame);
    void deliverWindowEvent(int frame, const engine::WindowEvent& event);
    // True when the scripts are reloaded before this frame.
    bool reloadWhenAsked();
    void reloadScripts(const char* why);
    // False when the game ended.
    bool drawFrame(int frame);
    void keepPace();

    const Options& options_;
    EventScript* events_;
    FolderWatch* watch_;
    engine::GLView* view_;
    int frames_;  // -1: until the window closes
    float dt_;    // the fixed step; 0 for the clock
    ErrorScreen errorScreen_;
    bool reloadRequested_ = false, quitRequested_ = false;
    SessionRecorder recorder_;
    size_t nextShot_ = 0;  // of options.screenshotsAt
    int shotsFailed_ = 0;
    ProfilingSession profiling_;
    FrameStats stats_;
    ReloadReport reloadReport_;
    LifeCycle lifeCycle_;
    engine::TouchDispatcher touches_;
    std::chrono::steady_clock::time_point nextFrame_;
};

// The fixed step the director runs at: --fixed-dt, or 1/60 s headless
// (0, the clock, in a window).
float fixedStepOf(const Options& options);

}  // namespace varn_runner
