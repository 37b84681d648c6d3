/*
 * Scrolls content under a dragging finger, pinches it with two, and gets layout files to build
 * such views. A reader from the proxy looks loaders up in the shared library, where the proxy has
 * placed one whose createNode makes this view; its property handlers turn names in the layout into
 * setter calls and hand the rest to the base loaders. onTouchMoved works on touch state inherited
 * from ScrollView, so a touch has to be tracked there before its moves count. The visibility
 * helper stands apart and just reads a view's offset, zoom and size.
 */
#include "effects/CCScrollViewExt.h"

#include "engine/director/Director.h"
#include "engine/layout/LayoutReader.h"
#include "engine/scene/Layer.h"

namespace varn {

using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;

// --- the view ---------------------------------------------------------------------------

CCScrollViewExt::~CCScrollViewExt() = default;

CCScrollViewExt* CCScrollViewExt::create() {
    auto* view = new CCScrollViewExt();
    if (!view->init()) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

CCScrollViewExt* CCScrollViewExt::create(const Size& size, Node* container) {
    auto* view = new CCScrollViewExt();
    if (!view->initWithViewSize(size, container)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool CCScrollViewExt::init() { return initWithViewSize(Size(200, 200), nullptr); }

// Both create functions end up here, the plain one by way of init, so the touch rectangle starts
// as the window in either case. When the base fails, create releases the view and returns null.
bool CCScrollViewExt::initWithViewSize(const Size& size, Node* container) {
    if (!ScrollView::initWithViewSize(size, container)) return false;
    const Size window = engine::Director::getInstance()->getWinSize();
    touchRect_ = Rect(0, 0, window.width, window.height);
    return true;
}

void CCScrollViewExt::onTouchMoved(const engine::Touch& touch) {
    if (!isVisible() || !isTracked(touch.id)) return;
    updateTracked(touch);
    if (trackedTouches().size() == 1 && dragging_) {
        const Vec2 point = convertToNodeSpace(touch.location);
        Vec2 move = point - touchPoint_;
        // While the drag is below the slop touchPoint_ stays put, so the distance keeps being
        // measured from the same point. The event that crosses the slop has its move zeroed, or
        // the content would jump by the distance already covered: from x = 10 with the crossing at
        // x = 25 the scroll is 0, and the next event at x = 28 gives a move of 3.
        if (!touchMoved_) {
            if (isBelowSlop(dragDistance(move))) return;
            move = Vec2();
        }
        // Advanced even when the rectangle test below fails, so movement outside touchRect_ is
        // dropped: a finger coming back in scrolls by its latest step, not by the whole detour.
        touchPoint_ = point;
        touchMoved_ = true;
        if (touchRect_.containsPoint(convertToWorldSpace(point))) scrollBy(dampedMove(move));
    } else if (trackedTouches().size() == 2 && !dragging_) {
        pinch();
    }
}

// --- the loader --------------------------------------------------------------------------

CCScrollViewExtLoader* CCScrollViewExtLoader::create() { return engine::autoreleased(new CCScrollViewExtLoader()); }

Node* CCScrollViewExtLoader::createNode(Node*, engine::LayoutReader*) { return CCScrollViewExt::create(); }

bool CCScrollViewExtLoader::onHandlePropTypeSize(Node* node, Node* parent, const std::string& name, Size value,
                                                 engine::LayoutReader* reader) {
    auto* view = dynamic_cast<engine::ScrollView*>(node);
    // In a layout, contentSize means the size of the view's window, not that of the content inside
    // it.
    if (name == "contentSize" && view) {
        view->setViewSize(value);
        return true;
    }
    return NodeLoader::onHandlePropTypeSize(node, parent, name, value, reader);
}

bool CCScrollViewExtLoader::onHandlePropTypeLayoutFile(Node* node, Node* parent, const std::string& name, Node* value,
                                                       engine::LayoutReader* reader) {
    auto* view = dynamic_cast<engine::ScrollView*>(node);
    if (name == "container" && view) {
        // A null value still counts as handled: the view keeps the container it was created with.
        if (value) view->setContainer(value);  // setContainer brings the offsets up to date
        return true;
    }
    return NodeLoader::onHandlePropTypeLayoutFile(node, parent, name, value, reader);
}

bool CCScrollViewExtLoader::onHandlePropTypeIntegerLabeled(Node* node, Node* parent, const std::string& name, int value,
                                                           engine::LayoutReader* reader) {
    auto* view = dynamic_cast<engine::ScrollView*>(node);
    if (name == "direction" && view) {
        // Checked before the cast, so a number outside -1 to 2 never becomes a direction; the view
        // keeps its old one and the property is reported as not handled.
        if (value < -1 || value > 2) return false;
        view->setDirection(static_cast<engine::ScrollViewDirection>(value));
        return true;
    }
    return NodeLoader::onHandlePropTypeFloatScale(node, parent, name, static_cast<float>(value), reader);
}

bool CCScrollViewExtLoader::onHandlePropTypeCheck(Node* node, Node* parent, const std::string& name, bool value,
                                                  engine::LayoutReader* reader) {
    if (auto* view = dynamic_cast<engine::ScrollView*>(node)) {
        if (name == "clipsToBounds") { view->setClippingToBounds(value); return true; }
        if (name == "bounces") { view->setBounceable(value); return true; }
    }
    return LayerLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

bool CCScrollViewExtLoader::onHandlePropTypeFloat(Node* node, Node* parent, const std::string& name, float value,
                                                  engine::LayoutReader* reader) {
    if (name == "scale") {
        node->setScale(value);
        return true;
    }
    return NodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

// --- the proxy ---------------------------------------------------------------------------

CCBProxyExt* CCBProxyExt::create() { return engine::autoreleased(new CCBProxyExt()); }

// The cast also gives null when no loader is registered under the name, so an empty slot is filled
// as well.
engine::LayoutReader* CCBProxyExt::createCCBReader() {
    engine::NodeLoaderLibrary* library = engine::NodeLoaderLibrary::sharedNodeLoaderLibrary();
    // Registered once: a read in progress keeps the loader it started with,
    // and a new reader has no reason to replace the one in place.
    if (!dynamic_cast<CCScrollViewExtLoader*>(library->getNodeLoader(engine::NodeLoaderLibrary::kScrollViewClassName)))
        library->registerNodeLoader(engine::NodeLoaderLibrary::kScrollViewClassName, CCScrollViewExtLoader::create());
    return engine::LayoutReader::create(library);
}

// --- script helper -----------------------------------------------------------------------

bool isScrollViewNodeVisible(engine::ScrollView* view, Node* node, const Vec2& offset) {
    if (!view || !node) return false;
    // Content scrolled left or down has a negative offset, so negating it and dividing by the zoom
    // gives the view's window in unzoomed content units. Offset (-100, 0), zoom 2 and a 200 x 200
    // view give a window from x = 50 to 150 and y = 0 to 100. The node's box is in its parent's
    // coordinates; when that parent is not the container itself, `offset` has to make up the
    // difference.
    const Vec2 contentOffset = view->getContentOffset();
    float zoom = view->getZoomScale();
    // A zoom of 0 would divide by zero below, so it is treated as unzoomed.
    if (zoom == 0) zoom = 1;
    const Size viewSize = view->getViewSize();
    const Rect visible(-contentOffset.x / zoom, -contentOffset.y / zoom, viewSize.width / zoom, viewSize.height / zoom);
    Rect box = node->getBoundingBox();
    box.origin = box.origin + offset;
    return visible.intersectsRect(box);
}

}  // namespace varn
