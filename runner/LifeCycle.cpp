#include "LifeCycle.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/ShellEntries.h"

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
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot open the events file";
        return false;
    }
    path_ = path;
    std::string text;
    for (int lineNo = 1; std::getline(in, text); ++lineNo) {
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
        events_.push_back(e);
    }
    std::stable_sort(events_.begin(), events_.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    return true;
}

bool EventScript::deliver(int frame, LifeCycle* lifeCycle) {
    for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) {
        const ScriptedEvent& e = events_[next_];
        using engine::WindowEvent;
        if (e.name == "quit") {
            ++next_;
            return false;
        }
        if (e.name == "focus-lost") lifeCycle->handleWindowEvent({WindowEvent::FocusLost});
        else if (e.name == "focus-gained") lifeCycle->handleWindowEvent({WindowEvent::FocusGained});
        else if (e.name == "minimize") lifeCycle->handleWindowEvent({WindowEvent::Minimized});
        else if (e.name == "restore") lifeCycle->handleWindowEvent({WindowEvent::Restored});
        else if (e.name == "back") lifeCycle->handleWindowEvent({WindowEvent::KeyBack});
        else if (e.name == "menu") lifeCycle->handleWindowEvent({WindowEvent::KeyMenu});
        else if (e.name == "key") lifeCycle->handleWindowEvent({e.text == "r" ? WindowEvent::KeyReload : WindowEvent::KeyStats});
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
        if (e.frame > lastFrame) {
            out.push_back(path_ + ":" + std::to_string(e.line) + ": frame " + std::to_string(e.frame) +
                          " is past the last frame (" + std::to_string(lastFrame) + "); " + e.name + " is not delivered");
        }
    }
    return out;
}

}  // namespace varn_runner
