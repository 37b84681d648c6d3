#include "FrameLoop.h"

#include <cstdio>
#include <thread>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/platform/TextInput.h"
#include "engine/profiler/Profiler.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaStack.h"
#include "host/World.h"
#include "shared/Singleton.h"

namespace varn_runner {

namespace {

// The window's mouse as touch 0 of the running scene.
void deliverTouch(engine::TouchDispatcher* touches, const engine::WindowEvent& event) {
    engine::Director* director = engine::Director::getInstance();
    engine::Vec2 world = director->getView()->frameToWorld(engine::Vec2(event.x, event.y));
    switch (event.kind) {
        case engine::WindowEvent::TouchBegan:
            if (director->getRunningScene()) touches->touchBegan(director->getRunningScene(), 0, world);
            break;
        case engine::WindowEvent::TouchMoved: touches->touchMoved(0, world); break;
        case engine::WindowEvent::TouchEnded: touches->touchEnded(0, world); break;
        // The keyboard types into the text field with focus.
        case engine::WindowEvent::TextInput: engine::textinput::insertText(event.text.data(), event.text.size()); break;
        case engine::WindowEvent::DeleteBackward: engine::textinput::deleteBackward(); break;
        case engine::WindowEvent::Return: engine::textinput::returnPressed(); break;
        case engine::WindowEvent::Quit: break;
        default: break;
    }
}

// The frames of the run: --frames, or 60 headless (until the window closes
// in a window, and for ever when watching).
int frameCountOf(const Options& options) {
    return options.frames > 0 ? options.frames : (options.headless && !options.watch ? 60 : -1);
}

}  // namespace

float fixedStepOf(const Options& options) {
    return options.fixedDt > 0 ? options.fixedDt : (options.headless ? 1.0f / 60 : 0);
}

// A Lua error stops the game behind the error screen until R reloads the
// scripts (or a watched file changes); with --exit-on-lua-error the run
// ends instead.
FrameLoop::FrameLoop(const Options& options, EventScript* events, FolderWatch* watch, engine::GLView* view)
    : options_(options),
      events_(events),
      watch_(watch),
      view_(view),
      frames_(frameCountOf(options)),
      dt_(fixedStepOf(options)),
      errorScreen_((!options.headless || options.errorScreen) && !options.exitOnLuaError),
      stats_(options.stats) {
    if (!options.record.empty()) recorder_.begin(options.record, options.width, options.height, options.fixedDt);
}

bool FrameLoop::start(std::string* error) {
    if (!profiling_.start(options_, error)) return false;
    if (frames_ > 0)
        for (const std::string& warning : events_->eventsPast(frames_ - 1))
            std::fprintf(stderr, "varn-run: %s\n", warning.c_str());
    lifeCycle_.setHostKeyHandler([this](engine::WindowEvent::Kind key) {
        engine::Director* director = engine::Director::getInstance();
        if (key == engine::WindowEvent::KeyReload && errorScreen_.showing()) reloadRequested_ = true;
        if (key == engine::WindowEvent::KeyStats) director->setDisplayStats(!director->isDisplayStats());
    });
    return true;
}

bool FrameLoop::luaFailed() const { return options_.exitOnLuaError && engine::LuaStack::errorCount() > 0; }

void FrameLoop::run() {
    nextFrame_ = std::chrono::steady_clock::now();
    for (int frame = 0; (frames_ < 0 || frame < frames_) && !luaFailed(); ++frame) {
        if (!deliverInput(frame)) break;
        const bool reloading = reloadWhenAsked();
        const bool more = drawFrame(frame);
        if (reloading) reloadReport_.end();
        if (!more) break;
        stats_.frameDone();
        keepPace();
    }
}

bool FrameLoop::deliverInput(int frame) {
    engine::profiler::frameBegin();  // the input belongs to the frame it is delivered in
    engine::profiler::beginScope("input");
    const bool open = events_->deliver(frame, &lifeCycle_) &&
                      view_->pollEvents([&](const engine::WindowEvent& e) { deliverWindowEvent(frame, e); });
    engine::profiler::endScope();
    return open && !quitRequested_;
}

void FrameLoop::deliverWindowEvent(int frame, const engine::WindowEvent& event) {
    recorder_.record(frame, event);
    // Escape leaves the error screen (and the run).
    if (errorScreen_.showing() && event.kind == engine::WindowEvent::KeyBack) quitRequested_ = true;
    else if (!lifeCycle_.handleWindowEvent(event) && !errorScreen_.showing()) deliverTouch(&touches_, event);
}

bool FrameLoop::reloadWhenAsked() {
    if (options_.watch) {
        const std::vector<std::string> changed = watch_->takeChanges();
        // Behind the error screen a change reloads as R does.
        if (!changed.empty()) reloadRequested_ = errorScreen_.showing();
        if (!changed.empty() && !reloadRequested_) {
            reloadScripts((changed.front() + " changed: reloading the scripts").c_str());
            return true;
        }
    }
    if (!reloadRequested_) return false;
    reloadRequested_ = false;
    errorScreen_.dismiss();
    reloadScripts("reloading the scripts");
    return true;
}

void FrameLoop::reloadScripts(const char* why) {
    std::printf("varn-run: %s\n", why);
    reloadReport_.begin();
    varn::Singleton<varn::World>::Instance()->reloadScriptSystem();
}

bool FrameLoop::drawFrame(int frame) {
    // The screenshot is taken from the last frame before it is shown.
    const bool shotHere = nextShot_ < options_.screenshotsAt.size() && options_.screenshotsAt[nextShot_].first == frame;
    const bool lastShot = frame == frames_ - 1 && !options_.screenshot.empty();
    if (shotHere) view_->captureNextFrame(options_.screenshotsAt[nextShot_].second);
    else if (lastShot) view_->captureNextFrame(options_.screenshot);
    bool more = true;
    if (errorScreen_.showing()) errorScreen_.draw(view_);
    else more = engine::Director::getInstance()->mainLoop();
    if (shotHere) {
        const std::string& path = options_.screenshotsAt[nextShot_++].second;
        if (view_->capturedFrameResult() == engine::GLView::Capture::Written) {
            std::printf("varn-run: frame %d written to %s\n", frame, path.c_str());
        } else {
            std::fprintf(stderr, "varn-run: cannot write frame %d to %s\n", frame, path.c_str());
            ++shotsFailed_;
        }
        // The last frame's screenshot, when it is this one, is the same picture.
        if (lastShot) view_->captureNextFrame(options_.screenshot);
    }
    return more;
}

// A window keeps to the director's animation interval and headless
// watching to the frame time instead of spinning; other headless runs go
// flat out.
void FrameLoop::keepPace() {
    if (options_.headless && !options_.watch) return;
    const double interval = options_.headless ? double(dt_) : engine::Director::getInstance()->getAnimationInterval();
    nextFrame_ +=
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(interval));
    auto now = std::chrono::steady_clock::now();
    if (nextFrame_ > now) std::this_thread::sleep_until(nextFrame_);
    else nextFrame_ = now;
}

void FrameLoop::finish() {
    std::string error;
    stats_.finish();
    if (!profiling_.finish(&error)) std::fprintf(stderr, "varn-run: %s\n", error.c_str());
    if (!recorder_.finish(&error)) std::fprintf(stderr, "varn-run: %s\n", error.c_str());
    for (; nextShot_ < options_.screenshotsAt.size(); ++nextShot_) {
        std::fprintf(stderr, "varn-run: frame %d was never drawn: %s not written\n",
                     options_.screenshotsAt[nextShot_].first, options_.screenshotsAt[nextShot_].second.c_str());
        ++shotsFailed_;
    }
    // A loop that ended early (window closed, game ended) or stood stopped:
    // draw one more frame for the screenshot.
    const engine::GLView::Capture capture = view_->capturedFrameResult();
    if (!options_.screenshot.empty() &&
        (capture == engine::GLView::Capture::None || capture == engine::GLView::Capture::Pending)) {
        view_->captureNextFrame(options_.screenshot);
        engine::Director::getInstance()->step(0);
    }
}

}  // namespace varn_runner
