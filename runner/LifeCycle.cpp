/*
 * Feeds the shell from two sources: real window events, and scripted events that EventScript reads
 * from a file and hands out frame by frame. Focus, minimising and keys from a script go through
 * the same LifeCycle as the window's, so both change one shared state; the other scripted events
 * call the shell directly. A script is loaded first, then delivered with rising frame numbers,
 * since its position only moves forward.
 */
#include "LifeCycle.h"

#include <fstream>
#include <sstream>

#include "host/ShellEntries.h"

namespace varn_runner {

namespace {

// An event of the window's life cycle or a key: no position, no text.
engine::WindowEvent lifeCycleEvent(engine::WindowEvent::Kind kind) {
    engine::WindowEvent event{};
    event.kind = kind;
    return event;
}

}  // namespace

// Focus and minimising are tracked apart because their events can come in any order: after
// FocusLost and Minimized, a Restored alone still leaves the game paused until FocusGained. The
// key cases return early, as they change neither flag.
bool LifeCycle::handleWindowEvent(const engine::WindowEvent& event) {
    switch (event.kind) {
        case engine::WindowEvent::FocusLost: focused_ = false; break;
        case engine::WindowEvent::FocusGained: focused_ = true; break;
        case engine::WindowEvent::Minimized: minimized_ = true; break;
        case engine::WindowEvent::Restored: minimized_ = false; break;
        case engine::WindowEvent::KeyBack: varn::shell::keyDown(varn::shell::kKeyCodeBack); return true;
        case engine::WindowEvent::KeyMenu: varn::shell::keyDown(varn::shell::kKeyCodeMenu); return true;
        case engine::WindowEvent::KeyReload:
        case engine::WindowEvent::KeyStats:
            if (hostKeys_) hostKeys_(event.kind);
            return true;
        default: return false;
    }
    update();
    return true;
}

void LifeCycle::update() {
    // The shell's pause and resume ignore repeats.
    if (focused_ && !minimized_) varn::shell::resume();
    else varn::shell::pause();
}

bool EventScript::load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot open the events file";
        return false;
    }
    std::ostringstream text;
    // An empty file gives an empty string, which parses to no events and succeeds.
    text << in.rdbuf();
    path_ = path;
    return parseEventsFile(text.str(), path, &events_, error);
}

bool EventScript::deliver(int frame, LifeCycle* lifeCycle) {
    // Using <= means events of a frame that was passed over are still delivered, late, rather than
    // blocking those behind them.
    for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) {
        const ScriptedEvent& e = events_[next_];
        using engine::WindowEvent;
        if (e.name == "quit") {
            // Steps past the quit first, as the return skips the loop's own increment. Later
            // events of the same frame are not delivered by this call.
            ++next_;
            return false;
        }
        // A name that knownEvent accepts but this chain lacks would be dropped without a message,
        // so a new event needs both. "pause" and "resume" leave the focus and minimise flags
        // alone: a "focus-gained" after "pause" resumes the game unless it is minimised.
        if (e.name == "focus-lost") lifeCycle->handleWindowEvent(lifeCycleEvent(WindowEvent::FocusLost));
        else if (e.name == "focus-gained") lifeCycle->handleWindowEvent(lifeCycleEvent(WindowEvent::FocusGained));
        else if (e.name == "minimize") lifeCycle->handleWindowEvent(lifeCycleEvent(WindowEvent::Minimized));
        else if (e.name == "restore") lifeCycle->handleWindowEvent(lifeCycleEvent(WindowEvent::Restored));
        else if (e.name == "back") lifeCycle->handleWindowEvent(lifeCycleEvent(WindowEvent::KeyBack));
        else if (e.name == "menu") lifeCycle->handleWindowEvent(lifeCycleEvent(WindowEvent::KeyMenu));
        else if (e.name == "key")
            lifeCycle->handleWindowEvent(lifeCycleEvent(e.text == "r" ? WindowEvent::KeyReload : WindowEvent::KeyStats));
        else if (e.name == "pause") varn::shell::pause();
        else if (e.name == "resume") varn::shell::resume();
        else if (e.name == "text") varn::shell::insertText(e.text.data(), e.text.size());
        else if (e.name == "delete") varn::shell::deleteBackward();
        else if (e.name == "return") varn::shell::returnPressed();
        else if (e.name == "touch-began") varn::shell::touchesBegan(e.id, e.x, e.y);
        else if (e.name == "touch-ended") varn::shell::touchesEnded(e.id, e.x, e.y);
        else if (e.name == "touch-moved") varn::shell::touchesMoved(&e.id, &e.x, &e.y, 1);
        else if (e.name == "touch-cancelled") varn::shell::touchesCancelled(&e.id, &e.x, &e.y, 1);
    }
    return true;
}

std::vector<std::string> EventScript::eventsPast(int lastFrame) const {
    std::vector<std::string> out;
    for (const ScriptedEvent& e : events_) {
        // The frame loop passes its count less one: with 60 frames lastFrame is 59, and an event
        // at frame 60 is reported.
        if (e.frame > lastFrame) {
            out.push_back(path_ + ":" + std::to_string(e.line) + ": frame " + std::to_string(e.frame) +
                          " is past the last frame (" + std::to_string(lastFrame) + "); " + e.name + " is not delivered");
        }
    }
    return out;
}

}  // namespace varn_runner
