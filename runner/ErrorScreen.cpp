/*
 * Catches Lua errors through a listener on the script stack and shows the latest one as a panel of
 * labels. The listener only stores the texts and drops the old panel; the next draw builds a new
 * one from them and keeps it for later frames. Dismissing clears the showing state but leaves the
 * panel to the next error or the destructor.
 */
#include "ErrorScreen.h"

#include <cstdio>
#include <sstream>

#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/draw/DrawNode.h"
#include "engine/label/LabelTTF.h"
#include "engine/script/LuaStack.h"

namespace varn_runner {

namespace {

constexpr float kMargin = 32;
const engine::Color4F kBackground(0.30f, 0.05f, 0.06f, 1.0f);

// The traceback's frames, one a line, without LuaJIT's heading and the
// frames of the host's own calls ("[C]").
std::string frameLines(const std::string& traceback, size_t maxLines) {
    std::istringstream in(traceback);
    std::string out, line;
    size_t lines = 0;
    while (std::getline(in, line) && lines < maxLines) {
        // The blank-line test must come first, since compare throws when its start is npos. For
        // "stack traceback:", "\t[C]: in function 'error'" and "\tmain.lua:3: in main chunk", only
        // "main.lua:3: in main chunk" is kept, without its tab.
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 11, "stack trace") == 0) continue;
        if (line.compare(start, 3, "[C]") == 0) continue;
        out += line.substr(start) + "\n";
        // Counts kept lines only, so skipped ones don't use up maxLines.
        ++lines;
    }
    return out;
}

engine::LabelTTF* text(const std::string& content, float size, float width, const engine::Color3B& colour) {
    engine::LabelTTF* label =
        engine::LabelTTF::create(content, "", size, engine::Size(width, 0), engine::TextHAlignment::Left);
    if (!label) return nullptr;
    // Anchored at the top left, so build can place a label by its top edge and step down by its
    // height.
    label->setAnchorPoint(engine::Vec2(0, 1));
    label->setColor(colour);
    return label;
}

}  // namespace

ErrorScreen::ErrorScreen(bool enabled) : enabled_(enabled) {
    if (!enabled_) return;
    engine::LuaStack::setErrorListener([this](const std::string& message, const std::string& traceback) {
        message_ = message;
        traceback_ = traceback;
        // Further errors while the screen is up replace the panel's text but not the message
        // waiting to be printed.
        if (!showing_) announcement_ = message;
        showing_ = true;
        if (panel_) panel_->release();
        panel_ = nullptr;  // rebuilt with this error
    });
}

ErrorScreen::~ErrorScreen() {
    // The listener captures this, so it must not outlive the object. A disabled screen set none
    // and leaves the current one alone.
    if (enabled_) engine::LuaStack::setErrorListener(nullptr);
    if (panel_) panel_->release();
}

void ErrorScreen::dismiss() {
    showing_ = false;
    announcement_.reset();
}

void ErrorScreen::build(float width, float height) {
    panel_ = engine::Node::create();
    // This reference keeps the panel alive past the pool drain below; the listener or the
    // destructor releases it.
    panel_->retain();
    engine::DrawNode* background = engine::DrawNode::create();
    background->drawSolidRect(engine::Vec2(0, 0), engine::Vec2(width, height), kBackground);
    panel_->addChild(background);
    const float column = width - 2 * kMargin;
    float y = height - kMargin;
    auto place = [&](engine::LabelTTF* label, float gap) {
        if (!label) return;
        label->setPosition(engine::Vec2(kMargin, y));
        panel_->addChild(label);
        // With height 640, y starts at 608; a title 36 high with gap 12 puts the message's top at
        // 560.
        y -= label->getContentSize().height + gap;
    };
    place(text("Lua error", 30, column, engine::Color3B(255, 210, 90)), 12);
    place(text(message_, 20, column, engine::Color3B(255, 255, 255)), 16);
    const std::string frames = frameLines(traceback_, 16);
    if (!frames.empty()) place(text("traceback:\n" + frames, 16, column, engine::Color3B(235, 190, 190)), 16);
    engine::LabelTTF* hint = text("press R to reload, Escape to quit", 22, column, engine::Color3B(160, 230, 160));
    if (hint) {
        hint->setAnchorPoint(engine::Vec2(0, 0));
        hint->setPosition(engine::Vec2(kMargin, kMargin));
        panel_->addChild(hint);
    }
    engine::AutoreleasePool::current().drain();
}

void ErrorScreen::draw(engine::GLView* view) {
    // Said when it shows, not when the error is raised: an error of a game
    // that then does not start at all ends the run instead.
    if (announcement_) {
        std::printf("varn-run: a Lua error stopped the game (R reloads): %s\n", announcement_->c_str());
        announcement_.reset();
    }
    engine::Director* director = engine::Director::getInstance();
    const engine::Size size = director->getView()->getDesignResolutionSize();
    // Each axis falls back to the context's size on its own when the design size is not positive.
    if (!panel_) build(size.width > 0 ? size.width : float(view->context()->width()),
                       size.height > 0 ? size.height : float(view->context()->height()));
    engine::Renderer& renderer = *view->renderer();
    renderer.beginFrame();
    panel_->visit(renderer, engine::AffineTransform::identity());
    renderer.endFrame();
    view->swapBuffers();
}

}  // namespace varn_runner
