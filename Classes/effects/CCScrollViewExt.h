#pragma once
// The engine's scroll view with a touch rectangle of its own: whether a drag
// scrolls the content is decided by `touchRect` (world coordinates; the
// whole window unless set), not by the view's visible rectangle, so a list
// inside a clipped panel keeps scrolling while the finger strays outside it.
// Each accepted move is divided by the view's bounce damping.
#include "engine/layout/LayoutProxy.h"
#include "engine/layout/NodeLoader.h"
#include "engine/ui/ScrollView.h"

namespace varn {

class CCScrollViewExt : public engine::ScrollView {
public:
    // View size 200 x 200, a new empty container.
    static CCScrollViewExt* create();
    // Null when initialisation fails.
    static CCScrollViewExt* create(const engine::Size& size, engine::Node* container);
    bool init() override;
    bool initWithViewSize(const engine::Size& size, engine::Node* container) override;

    void setTouchRect(const engine::Rect& rect) { touchRect_ = rect; }
    const engine::Rect& getTouchRect() const { return touchRect_; }

    void onTouchMoved(const engine::Touch& touch) override;

protected:
    CCScrollViewExt() = default;
    ~CCScrollViewExt() override;

private:
    engine::Rect touchRect_;
};

// Builds every scroll view of a layout file as a CCScrollViewExt.
class CCScrollViewExtLoader : public engine::ScrollViewLoader {
public:
    static CCScrollViewExtLoader* create();
    engine::Node* createNode(engine::Node* parent, engine::LayoutReader* reader) override;
    bool onHandlePropTypeSize(engine::Node* node, engine::Node* parent, const std::string& name, engine::Size value,
                              engine::LayoutReader* reader) override;
    bool onHandlePropTypeLayoutFile(engine::Node* node, engine::Node* parent, const std::string& name,
                                    engine::Node* value, engine::LayoutReader* reader) override;
    bool onHandlePropTypeIntegerLabeled(engine::Node* node, engine::Node* parent, const std::string& name, int value,
                                        engine::LayoutReader* reader) override;
    bool onHandlePropTypeCheck(engine::Node* node, engine::Node* parent, const std::string& name, bool value,
                               engine::LayoutReader* reader) override;
    bool onHandlePropTypeFloat(engine::Node* node, engine::Node* parent, const std::string& name, float value,
                               engine::LayoutReader* reader) override;

protected:
    CCScrollViewExtLoader() = default;
};

// The layout proxy whose readers build scroll views as CCScrollViewExt.
class CCBProxyExt : public engine::LayoutProxy {
public:
    static CCBProxyExt* create();
    // Replaces the shared library's scroll-view loader by a
    // CCScrollViewExtLoader (from then on for every reader of the process)
    // and returns a new reader over that library.
    engine::LayoutReader* createCCBReader() override;

protected:
    CCBProxyExt() = default;
};

// Whether `node` (moved by `offset`) meets the visible part of the view's
// content, from the view's content offset, zoom and view size.
bool isScrollViewNodeVisible(engine::ScrollView* view, engine::Node* node, const engine::Vec2& offset);

}  // namespace varn
