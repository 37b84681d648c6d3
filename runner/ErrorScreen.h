#pragma once
// The window's error screen: a Lua error (at start-up or later) stops the
// game and shows a full-screen panel with the message, the traceback (the
// file:line of each frame) and the hint "press R to reload". The panel is
// its own node tree drawn with the engine's default font, never the game's
// scene or assets, so an error in the game's own drawing cannot break it.
#include <optional>
#include <string>

#include "engine/base/Ref.h"

namespace engine {
class GLView;
class Node;
}  // namespace engine

namespace varn_runner {

class ErrorScreen {
public:
    // Starts listening to the Lua errors (enabled: the screen shows on one).
    explicit ErrorScreen(bool enabled);
    ~ErrorScreen();
    ErrorScreen(const ErrorScreen&) = delete;
    ErrorScreen& operator=(const ErrorScreen&) = delete;

    bool showing() const { return showing_; }
    // Back to the game (the caller reloads the scripts).
    void dismiss();
    // Draws one frame of the panel into the view and shows it; the first
    // frame of an error prints its message.
    void draw(engine::GLView* view);

private:
    void build(float width, float height);

    bool enabled_;
    bool showing_ = false;
    std::string message_, traceback_;
    std::optional<std::string> announcement_;  // the error that stopped the game, until the panel first shows
    engine::Node* panel_ = nullptr;  // retained; rebuilt for each error
};

}  // namespace varn_runner
