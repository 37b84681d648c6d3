/*
 * Moves and scales a container node behind a fixed window and clips the drawing to that window. A
 * one-finger drag, the fling after it, a pinch, the timed animations and direct calls lead to a
 * new container position followed by report(), which tells the delegate and then the script
 * handler. Reports run synchronously and may change or remove the view, so code after one has to
 * look at the state again. The fling and the offset animation run as scheduled steps, each with a
 * flag that its stop function clears. Clipping keeps one stack shared by all views, so beginClip
 * and endClip must come in pairs.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/base/KeepAlive.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/platform/Device.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/gl/GL.h"
#include "engine/renderer/gl/GLRenderer.h"
#include "engine/base/HandlerOwner.h"

namespace engine {

// --- clipping ------------------------------------------------------------------------------

namespace {

// The clips in force while the scene is visited (world rectangles, each
// already the intersection with the one below).
std::vector<Rect>& clipStack() {
    static std::vector<Rect> stack;
    return stack;
}

// Rectangles that do not meet give a size of 0, never a negative one, so a nested view wholly
// outside its parent's clip draws nothing. For x ranges 0..100 and 50..150 the result starts at 50
// and is 50 wide.
Rect intersection(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    return Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}

// Maps a world rectangle (design units) to viewport pixels; null turns the scissor test off. The
// edges are rounded outwards so that partly covered pixels are kept: at 2 pixels per unit and a
// viewport origin of 0, x from 10.25 to 50.25 becomes 20.5 to 100.5, hence a scissor from 20 to
// 101, 81 pixels wide.
void applyScissor(Renderer& renderer, const Rect* world) {
    if (!world) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const Size design = renderer.projectionSize();
    const Rect& vp = renderer.viewport();
    const float sx = design.width > 0 ? vp.size.width / design.width : 1;
    const float sy = design.height > 0 ? vp.size.height / design.height : 1;
    const float x0 = std::floor(vp.origin.x + world->minX() * sx), y0 = std::floor(vp.origin.y + world->minY() * sy);
    const float x1 = std::ceil(vp.origin.x + world->maxX() * sx), y1 = std::ceil(vp.origin.y + world->maxY() * sy);
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(x0), GLint(y0), GLsizei(std::max(0.f, x1 - x0)), GLsizei(std::max(0.f, y1 - y0)));
}

void submitClip(Renderer& renderer, std::optional<Rect> clip) {
    CustomCommand command;
    if (dynamic_cast<GLRenderer*>(&renderer)) {
        Renderer* target = &renderer;
        // The clip is captured by value because the stack may have moved on by the time the
        // command is executed.
        command.draw = [target, clip](const AffineTransform&) { applyScissor(*target, clip ? &*clip : nullptr); };
    }
    // Submitted for other backends too, there without a draw function, so the command sequence is
    // the same for each backend.
    renderer.submitCustom(command);
}

}  // namespace

void beginClip(Renderer& renderer, const Rect& worldRect) {
    auto& stack = clipStack();
    // The pushed rectangle is already cut by the one below, so the top of the stack alone
    // describes the clip in force and endClip needs only to go back to the entry under it.
    Rect clip = stack.empty() ? worldRect : intersection(stack.back(), worldRect);
    stack.push_back(clip);
    submitClip(renderer, clip);
}

void endClip(Renderer& renderer) {
    auto& stack = clipStack();
    if (stack.empty()) return;
    stack.pop_back();
    submitClip(renderer, stack.empty() ? std::nullopt : std::optional<Rect>(stack.back()));
}

bool currentClip(Rect* worldRect) {
    const auto& stack = clipStack();
    if (stack.empty()) return false;
    if (worldRect) *worldRect = stack.back();
    return true;
}

// --- creation -------------------------------------------------------------------------------

ScrollView::ScrollView() = default;

ScrollView::~ScrollView() {
    // Gives back the reference taken in initWithViewSize or setContainer; the one held through the
    // child list is separate.
    if (container_) container_->release();
}

ScrollView* ScrollView::create() {
    auto* view = new ScrollView();
    if (!view->init()) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    auto* view = new ScrollView();
    if (!view->initWithViewSize(viewSize, container)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool ScrollView::init() { return initWithViewSize(Size(200, 200), nullptr); }

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    // Runs while container_ may still be null; setContentSize and addChild both have a branch for
    // that state.
    if (!Layer::init()) return false;
    if (!container) {
        container = Layer::create();
        if (!container) return false;
        // With the anchor at (0, 0) and in use, the container's position is its bottom-left
        // corner, which is what the offset functions take it to be.
        container->ignoreAnchorPointForPosition(false);
        container->setAnchorPoint(Vec2(0, 0));
    }
    if (container_) {
        container_->removeFromParent();
        container_->release();
    }
    container_ = container;
    container_->retain();
    // Sets the size of the node itself and leaves the container's content size alone.
    setViewSize(viewSize);
    setTouchEnabled(true);
    touches_.clear();
    // Initialising puts the settings back to their defaults and drops the delegate and both script
    // handlers, so set these after it.
    delegate_ = nullptr;
    bounceable_ = true;
    clippingToBounds_ = true;
    direction_ = ScrollViewDirection::Both;
    container_->setPosition(Vec2(0, 0));
    touchLength_ = 0;
    minScale_ = maxScale_ = 1;
    Layer::addChild(container_, 0, container_->getTag());
    scrollHandler_.reset();
    zoomHandler_.reset();
    return true;
}

// --- geometry -------------------------------------------------------------------------------

void ScrollView::setViewSize(const Size& size) {
    viewSize_ = size;
    // Calls the Node version on purpose: this class's own setContentSize would resize the
    // container instead.
    Node::setContentSize(size);
}

void ScrollView::setContentSize(const Size& size) {
    if (!container_) {
        // Layer::init sets the node's size before there is a container.
        Node::setContentSize(size);
        return;
    }
    container_->setContentSize(size);
    // A smaller content area can leave the current offset out of range, so it is pulled back at
    // once, without animation.
    relocateContainer(false);
}

Size ScrollView::getContainerSize() const { return container_ ? container_->getContentSize() : Size(); }

void ScrollView::setContainer(Node* container) {
    if (!container || container == container_) return;
    // Walks from the view up to the root: adding one of these nodes below the view would close a
    // loop in the tree.
    for (Node* n = this; n; n = n->getParent()) {
        if (n == container) {
            log("ScrollView: the container cannot be the view itself or one of its parents; the container is kept");
            return;
        }
    }
    // Retained before the old container is let go, because the old one may hold the last reference
    // to the new.
    container->retain();
    if (container_) {
        container_->removeFromParent();
        container_->release();
    }
    container_ = container;
    container_->ignoreAnchorPointForPosition(false);
    container_->setAnchorPoint(Vec2(0, 0));
    Layer::addChild(container_, 0, container_->getTag());
    setViewSize(viewSize_);
}

// Replaces values of 0 or less by 1, which keeps the divisions in dampedMove defined.
Vec2 ScrollView::getBounceDamping() const {
    return Vec2(bounceDamping_.x > 0 ? bounceDamping_.x : 1, bounceDamping_.y > 0 ? bounceDamping_.y : 1);
}

Vec2 ScrollView::getContentOffset() const { return container_ ? container_->getPosition() : Vec2(); }

Vec2 ScrollView::maxContainerOffset() const {
    // A container narrower than the view stays at the left (x = 0); one
    // lower than the view at the top (y = view - content, above 0).
    Vec2 min = minContainerOffset();
    return Vec2(0, std::max(0.f, min.y));
}

// Uses the scaled content size, so the range changes with the zoom. Content 300 wide in a view 200
// wide gives x = -100. Only x is capped at 0: content 120 high in a view 200 high gives y = 80,
// and maxContainerOffset then returns 80 as well, which pins the content to the top.
Vec2 ScrollView::minContainerOffset() const {
    if (!container_) return Vec2();
    const Size content = container_->getContentSize();
    const float w = content.width * container_->getScaleX();
    const float h = content.height * container_->getScaleY();
    return Vec2(std::min(0.f, viewSize_.width - w), viewSize_.height - h);
}

// Holds the offset in range only when the view may not bounce; a bounceable view takes the offset
// as it is, and relocateContainer brings it back later.
void ScrollView::clampIfNotBounceable(Vec2& offset) const {
    if (bounceable_) return;
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    offset.x = std::clamp(offset.x, lo.x, hi.x);
    offset.y = std::clamp(offset.y, std::min(lo.y, hi.y), hi.y);
}

Rect ScrollView::getViewRect() const {
    return nodeToWorldTransform().applyRect(Rect(0, 0, viewSize_.width, viewSize_.height));
}

// Applies the inverse of the container's transform to the view rectangle, which undoes offset and
// zoom together. With the anchor at (0, 0), an offset of (-50, 0) and a scale of 2, a 200 x 100
// view sees the container rectangle at (25, 0) of size 100 x 50.
Rect ScrollView::visibleRectInContainer() const {
    if (!container_) return Rect();
    return container_->parentToNodeTransform().applyRect(Rect(0, 0, viewSize_.width, viewSize_.height));
}

namespace {
// The node's bounding box in the space of `ancestor`.
Rect boxIn(const Node* node, const Node* ancestor) {
    const Size s = node->getContentSize();
    return node->nodeToAncestorTransform(ancestor).applyRect(Rect(0, 0, s.width, s.height));
}
}  // namespace

bool ScrollView::isNodeVisible(Node* node) const {
    if (!node) return false;
    return Rect(0, 0, viewSize_.width, viewSize_.height).intersectsRect(boxIn(node, this));
}

bool ScrollView::isNodeFullyVisible(Node* node) const {
    if (!node) return false;
    const Rect box = boxIn(node, this);
    // Tolerance for the rounding the chain of transforms brings in, so a node lying exactly on an
    // edge still counts as inside.
    const float e = 1e-3f;
    return box.minX() >= -e && box.minY() >= -e && box.maxX() <= viewSize_.width + e &&
           box.maxY() <= viewSize_.height + e;
}

// Works in the view's space, where moving the container by some amount moves the node's box by the
// same amount whatever the zoom. Axes the direction does not allow get no shift, though the final
// clamp covers both.
Vec2 ScrollView::getNodeFullyVisibleOffset(Node* node) const {
    Vec2 offset = getContentOffset();
    if (!node || !container_) return offset;
    const Rect box = boxIn(node, this);
    const bool h = direction_ == ScrollViewDirection::Horizontal || direction_ == ScrollViewDirection::Both;
    const bool v = direction_ == ScrollViewDirection::Vertical || direction_ == ScrollViewDirection::Both;
    if (h) {
        // A box from x = 180 to 230 in a view 200 wide sticks out by 30, so the offset drops by
        // 30. A box as wide as the view or wider has its left edge moved to 0.
        if (box.size.width >= viewSize_.width || box.minX() < 0) offset.x -= box.minX();
        else if (box.maxX() > viewSize_.width) offset.x -= box.maxX() - viewSize_.width;
    }
    if (v) {
        if (box.size.height >= viewSize_.height || box.maxY() > viewSize_.height) offset.y -= box.maxY() - viewSize_.height;
        else if (box.minY() < 0) offset.y -= box.minY();
    }
    // Near the ends of the content the node may ask for more than the range allows; the clamp
    // wins, also in a bounceable view.
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    offset.x = std::clamp(offset.x, lo.x, hi.x);
    offset.y = std::clamp(offset.y, std::min(lo.y, hi.y), hi.y);
    return offset;
}

// --- offset -------------------------------------------------------------------------------

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    if (!container_) return;
    // Must come before the position is set, so that handlers never see an offset a non-bounceable
    // view does not allow.
    clampIfNotBounceable(offset);
    container_->setPosition(offset);
    report(false);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float duration) {
    if (!container_) return;
    // Ends the animation under way first, which also clears the bouncing flag. The duration test
    // below keeps stepOffsetAnimation from dividing by 0.
    stopOffsetAnimation();
    if (duration <= 0) {
        setContentOffset(offset, false);
        return;
    }
    offsetAnimation_ = OffsetAnimation{true, container_->getPosition(), offset, 0, duration, false};
    schedule([this](float dt) { stepOffsetAnimation(dt); }, "scrollView.offset");
}

void ScrollView::stepOffsetAnimation(float dt) {
    OffsetAnimation& a = offsetAnimation_;
    if (!a.running) return;
    a.elapsed += dt;
    // Linear progress, capped at 1 so a long frame cannot overshoot: 0.05 s into a 0.15 s
    // animation t is a third.
    const float t = std::min(1.f, a.elapsed / a.duration);
    Vec2 position = Vec2::lerp(a.from, a.to, t);
    container_->setPosition(position);
    KeepAlive self(this);  // the report may remove the view
    report(false);
    if (t >= 1) stopOffsetAnimation();
}

void ScrollView::stopOffsetAnimation() {
    // Returns early when nothing runs, so it can be called at any time, as onExit does.
    if (!offsetAnimation_.running) return;
    offsetAnimation_.running = false;
    bouncing_ = false;
    unschedule("scrollView.offset");
}

// Brings the offset back into range, along x unless the view is vertical and along y unless it is
// horizontal. An offset already in range returns without a report.
void ScrollView::relocateContainer(bool animated) {
    if (!container_) return;
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    const Vec2 old = container_->getPosition();
    Vec2 target = old;
    if (direction_ != ScrollViewDirection::Vertical) target.x = std::clamp(old.x, lo.x, hi.x);
    if (direction_ != ScrollViewDirection::Horizontal) target.y = std::clamp(old.y, std::min(lo.y, hi.y), hi.y);
    if (target == old) return;
    if (animated) {
        setContentOffsetInDuration(target, kBounceDuration);
        // Set after the call, because setContentOffsetInDuration clears the flag when it stops an
        // older animation and then overwrites the whole animation record.
        bouncing_ = true;
        offsetAnimation_.bounce = true;
    } else {
        setContentOffset(target, false);
    }
}

// --- zoom -------------------------------------------------------------------------------

float ScrollView::getZoomScale() const { return container_ ? container_->getScaleX() : 1; }

void ScrollView::setZoomScale(float scale) {
    // About the pinch midpoint while pinching, the view's centre otherwise.
    const Vec2 pivot = touchLength_ != 0 ? touchPoint_ : Vec2(viewSize_.width / 2, viewSize_.height / 2);
    applyZoom(scale, pivot);
}

// Scales the container while the content under the pivot stays where it is. From position (0, 0)
// and scale 1, zooming to 2 about (100, 100) moves that content point to (200, 200), so the
// container goes to (-100, -100). In a non-bounceable view the offset is then clamped, and the
// pivot may shift.
void ScrollView::applyZoom(float scale, Vec2 pivotInView) {
    if (!container_) return;
    // The limits are sorted first, since std::clamp needs a low bound not above the high one and
    // the setters accept them in either order. Both start at 1, so no zoom happens until they are
    // changed.
    scale = std::clamp(scale, std::min(minScale_, maxScale_), std::max(minScale_, maxScale_));
    // An unchanged scale sends neither a scroll nor a zoom report.
    if (container_->getScaleX() == scale && container_->getScaleY() == scale) return;
    const Vec2 pivotInContainer = container_->parentToNodeTransform().apply(pivotInView);
    container_->setScale(scale);
    const Vec2 moved = container_->nodeToParentTransform().apply(pivotInContainer);
    // The scroll report may remove the view: it stays whole until the end,
    // and a view taken out of the scene does not go on to the zoom report.
    KeepAlive self(this);
    const bool wasRunning = isRunning();
    setContentOffset(container_->getPosition() + (pivotInView - moved), false);
    if (wasRunning && !isRunning()) return;
    report(true);
}

void ScrollView::setZoomScale(float scale, bool animated) {
    if (animated) setZoomScaleInDuration(scale, kBounceDuration);
    else setZoomScale(scale);
}

void ScrollView::setZoomScaleInDuration(float scale, float duration) {
    if (!container_) return;
    if (duration <= 0) {
        setZoomScale(scale);
        return;
    }
    // The target is stored unclamped, and applyZoom limits each step. Going from 1 to 3 with a
    // maximum of 2, the zoom reaches 2 at half time and stays there for the rest.
    zoomAnimation_ = ZoomAnimation{true, getZoomScale(), scale, 0, duration};
    schedule([this](float dt) { stepZoomAnimation(dt); }, "scrollView.zoom");
}

void ScrollView::stepZoomAnimation(float dt) {
    ZoomAnimation& a = zoomAnimation_;
    if (!a.running) return;
    a.elapsed += dt;
    const float t = std::min(1.f, a.elapsed / a.duration);
    setZoomScale(a.from + (a.to - a.from) * t);
    if (t >= 1) {
        a.running = false;
        unschedule("scrollView.zoom");
    }
}

// --- reports ------------------------------------------------------------------------------

void ScrollView::registerScriptHandler(script::Handler handler, int event) {
    // The owner is shared so that report() can hold its own copy while the handler runs; replacing
    // or unregistering the handler from inside itself is then possible.
    auto owner = script::HandlerOwner::share(handler);
    if (event == kScrollViewScroll) scrollHandler_ = owner;
    else if (event == kScrollViewZoom) zoomHandler_ = owner;
    // Any other event: the owner releases the handler at once.
}

void ScrollView::unregisterScriptHandler(int event) {
    if (event == kScrollViewScroll) scrollHandler_.reset();
    else if (event == kScrollViewZoom) zoomHandler_.reset();
}

// Returns 0 for an unknown event or when no handler is registered.
int ScrollView::getScriptHandler(int event) const {
    const auto& owner = event == kScrollViewScroll ? scrollHandler_ : event == kScrollViewZoom ? zoomHandler_ : nullptr;
    return owner ? owner->handler() : 0;
}

// Calls the delegate first, then the script handler. Both run before this returns, so a caller
// must expect the offset, the container or the view's place in the scene to have changed.
void ScrollView::report(bool zoom) {
    // A handler that scrolls its view again reports again from inside
    // itself: past a bound the nested reports are left out (one that always
    // scrolls would otherwise recurse until the stack overflows).
    constexpr int kMaxNestedReports = 32;
    if (reportDepth_ >= kMaxNestedReports) {
        if (!toldDepth_) log("ScrollView: reports nested %d deep (a handler that scrolls again); the deeper ones are left out", kMaxNestedReports);
        // The message is logged once in the life of the view, however often the bound is hit.
        toldDepth_ = true;
        return;
    }
    KeepAlive self(this);  // a report may drop the last reference
    ++reportDepth_;
    // Lowers the depth on leaving the scope. It is declared after the KeepAlive and so destroyed
    // before it, while the view that holds the counter still exists.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{reportDepth_};
    if (delegate_) {
        if (zoom) delegate_->scrollViewDidZoom(this);
        else delegate_->scrollViewDidScroll(this);
    }
    if (auto owner = zoom ? zoomHandler_ : scrollHandler_) {  // a copy: the handler may be replaced meanwhile
        if (ScriptEngine* engine = script::activeScriptEngine()) engine->executeWithTargetAndArgs(owner->handler(), this, nullptr);
    }
}

// --- touches ------------------------------------------------------------------------------

bool ScrollView::isTracked(int id) const {
    return std::any_of(touches_.begin(), touches_.end(), [id](const TrackedTouch& t) { return t.id == id; });
}

void ScrollView::updateTracked(const Touch& touch) {
    for (TrackedTouch& t : touches_) {
        if (t.id == touch.id) t.location = touch.location;
    }
}

// Turns design units into screen pixels and then into inches. At a scale of 2 and 320 dpi, a move
// of 6 units is 0.0375 inch and still below the slop, while 8 units are 0.05 inch and start a
// drag. The absolute value is needed because dragDistance may be negative.
bool ScrollView::isBelowSlop(float distance) {
    const View* view = Director::getInstance()->getView();
    const float scale = view ? (view->getScaleX() + view->getScaleY()) / 2 : 1;
    return std::fabs(distance * scale / Device::getDPI()) < kTouchSlopInches;
}

// Only movement along the scroll axis counts, so a purely sideways move never starts a drag in a
// vertical view. With direction None the full length counts: the touch is still marked as moved,
// though dampedMove then returns zero.
float ScrollView::dragDistance(Vec2 move) const {
    switch (direction_) {
        case ScrollViewDirection::Vertical: return move.y;
        case ScrollViewDirection::Horizontal: return move.x;
        default: return move.length();
    }
}

Vec2 ScrollView::dampedMove(Vec2 move) const {
    const Vec2 damping = getBounceDamping();
    switch (direction_) {
        case ScrollViewDirection::Vertical: return Vec2(0, move.y / damping.y);
        case ScrollViewDirection::Horizontal: return Vec2(move.x / damping.x, 0);
        case ScrollViewDirection::None: return Vec2();
        default: return move;
    }
}

void ScrollView::scrollBy(Vec2 move) {
    if (!container_) return;
    // Recorded before the offset is set, because the report that follows can already read it. It
    // is the requested move, even if clamping shortens the real one.
    scrollDistance_ = move;
    setContentOffset(container_->getPosition() + move, false);
}

// Both lengths are in the container's space, which shrinks as the zoom grows; multiplying by the
// current zoom cancels that. Fingers 100 apart at scale 1 that spread to 150 give 1.5. At the next
// event the same fingers measure 100 in the container, and 1.5 * 100 / 100 is again 1.5. A start
// length of 0 is left out to avoid dividing by it.
void ScrollView::pinch() {
    if (touches_.size() != 2 || !container_ || touchLength_ == 0) return;
    const float length = container_->convertToNodeSpace(touches_[0].location)
                             .distance(container_->convertToNodeSpace(touches_[1].location));
    setZoomScale(getZoomScale() * length / touchLength_);
}

bool ScrollView::onTouchBegan(const Touch& touch) {
    if (!isVisible() || !isRunning() || !container_) return false;
    // Once a drag has passed the slop, a further finger is refused, so a drag cannot turn into a
    // pinch halfway.
    if (touches_.size() >= 2 || touchMoved_ || !getViewRect().containsPoint(touch.location)) return false;
    if (isTracked(touch.id)) return false;
    touches_.push_back({touch.id, touch.location});
    // A finger put down catches content that is still flinging.
    stopDeceleration();
    if (touches_.size() == 1) {
        touchPoint_ = convertToNodeSpace(touch.location);
        touchMoved_ = false;
        dragging_ = true;
        scrollDistance_ = Vec2();
        touchLength_ = 0;
    } else {
        // The midpoint in the view's space becomes the pivot setZoomScale uses while touchLength_
        // is not 0.
        touchPoint_ = convertToNodeSpace((touches_[0].location + touches_[1].location) * 0.5f);
        touchLength_ = container_->convertToNodeSpace(touches_[0].location)
                           .distance(container_->convertToNodeSpace(touches_[1].location));
        dragging_ = false;
    }
    return true;
}

void ScrollView::onTouchMoved(const Touch& touch) {
    if (!isVisible() || !isTracked(touch.id)) return;
    updateTracked(touch);
    // After a pinch loses one finger, dragging_ stays false, so the remaining finger scrolls
    // nothing until it is lifted and a new touch begins.
    if (touches_.size() == 1 && dragging_) {
        const Vec2 point = convertToNodeSpace(touch.location);
        Vec2 move = point - touchPoint_;
        if (!touchMoved_) {
            if (isBelowSlop(dragDistance(move))) return;
            move = Vec2();  // the first accepted move only starts the drag
        }
        touchPoint_ = point;
        touchMoved_ = true;
        // The touch point above is updated even when the finger is outside the view, so the
        // content does not jump by the missed distance when the finger comes back.
        if (getViewRect().containsPoint(touch.location)) scrollBy(dampedMove(move));
    } else if (touches_.size() == 2 && !dragging_) {
        pinch();
    }
}

void ScrollView::onTouchEnded(const Touch& touch) {
    if (!isTracked(touch.id)) return;
    // Only the last finger acts here. After a drag it starts the fling; without one it just
    // returns content that lies outside the edges, for instance when the touch caught a fling
    // there.
    if (touches_.size() == 1 && touchMoved_) {
        decelerating_ = true;
        schedule([this](float dt) { deaccelerate(dt); }, "scrollView.decelerate");
    } else if (touches_.size() == 1) {
        relocateContainer(true);
    }
    // Clears dragging_ before the first scheduled step, which would otherwise take the drag as
    // still going on and stop the fling.
    forgetTouch(touch.id);
}

bool ScrollView::forgetTouch(int id) {
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(), [id](const TrackedTouch& t) { return t.id == id; }),
                   touches_.end());
    // The drag and pinch state is kept until the last finger is gone.
    if (!touches_.empty()) return false;
    dragging_ = false;
    touchMoved_ = false;
    touchLength_ = 0;
    return true;
}

// A cancelled touch never flings; once no finger is left the content only returns inside the
// edges.
void ScrollView::onTouchCancelled(const Touch& touch) {
    if (!isTracked(touch.id)) return;
    if (forgetTouch(touch.id)) relocateContainer(true);
}

// --- deceleration -------------------------------------------------------------------------

void ScrollView::stopDeceleration() {
    if (!decelerating_) return;
    // The cleared flag also tells a deaccelerate step in progress that its report ended the fling.
    decelerating_ = false;
    unschedule("scrollView.decelerate");
}

void ScrollView::deaccelerate(float dt) {
    KeepAlive self(this);  // the scroll report may remove the view
    if (dragging_ || !container_) {
        stopDeceleration();
        return;
    }
    // The speed falls to 95% every 60th of a second; past the edges (by a
    // fifth of the view at most when bouncing) the content stops and returns.
    Vec2 position = container_->getPosition() + scrollDistance_ * (dt * 60);
    // The power of dt makes the slowdown independent of the frame rate. With a distance of 10, a
    // 60th of a second moves 10 and leaves 9.5; a 30th moves 20 and leaves 9.025, the same as two
    // factors of 0.95.
    scrollDistance_ = scrollDistance_ * std::pow(0.95f, dt * 60);
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    // A bounceable view 200 wide lets the fling run 40 past either side.
    const float insetX = bounceable_ ? viewSize_.width * 0.2f : 0;
    const float insetY = bounceable_ ? viewSize_.height * 0.2f : 0;
    const float minX = lo.x - insetX, maxX = hi.x + insetX;
    const float minY = std::min(lo.y, hi.y) - insetY, maxY = hi.y + insetY;
    position.x = std::clamp(position.x, minX, maxX);
    position.y = std::clamp(position.y, minY, maxY);
    setContentOffset(position, false);
    if (!decelerating_ || !container_) return;  // the report stopped the fling (or removed the view)
    // An axis stops at its edge only when the content moves along it.
    const Vec2 now = container_->getPosition();
    // In a non-bounceable vertical view whose content is no wider than the view, minX and maxX are
    // both 0 and x always sits on them; without the test for movement such a fling would stop at
    // its first step.
    const bool edgeX = scrollDistance_.x != 0 && (now.x <= minX || now.x >= maxX);
    const bool edgeY = scrollDistance_.y != 0 && (now.y <= minY || now.y >= maxY);
    // The fling ends when it has slowed to 1 unit or less per 60th of a second on both axes, or at
    // an edge; relocateContainer then brings back whatever lies outside.
    if ((std::fabs(scrollDistance_.x) <= 1 && std::fabs(scrollDistance_.y) <= 1) || edgeX || edgeY) {
        stopDeceleration();
        relocateContainer(true);
    }
}

void ScrollView::onExit() {
    stopDeceleration();
    stopOffsetAnimation();
    // Tracked touches are dropped here, so a later end or cancel for one of them is ignored as
    // unknown.
    touches_.clear();
    dragging_ = touchMoved_ = false;
    Layer::onExit();
}

// --- tree and drawing ---------------------------------------------------------------------

void ScrollView::addChild(Node* child, int zOrder, int tag) {
    if (!child) return;
    // Content added to the view goes into the container and scrolls with it. The container itself,
    // and anything added before there is one, becomes a direct child.
    if (container_ && child != container_) container_->addChild(child, zOrder, tag);
    else Layer::addChild(child, zOrder, tag);
}

void ScrollView::visitContainerCulled(Renderer& renderer, const AffineTransform& world) {
    // The container's own visit, leaving out the children outside the view.
    Node* c = container_;
    if (!c->isVisible()) return;
    const AffineTransform containerWorld = world.after(c->nodeToParentTransform());
    // The children's bounding boxes are in the container's space too, so each test compares two
    // rectangles without further transforms.
    const Rect visible = visibleRectInContainer();
    // The loops below split the children at z order 0 around the container's own draw, which works
    // only on a sorted list.
    c->sortAllChildren();
    const auto& children = c->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getZOrder() < 0; ++i) {
        if (visible.intersectsRect(children[i]->getBoundingBox())) children[i]->visit(renderer, containerWorld);
    }
    c->draw(renderer, containerWorld);
    for (; i < children.size(); ++i) {
        if (visible.intersectsRect(children[i]->getBoundingBox())) children[i]->visit(renderer, containerWorld);
    }
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentWorld) {
    // Leaves before beginClip, so an invisible view does not touch the clip stack.
    if (!isVisible()) return;
    const AffineTransform world = parentWorld.after(nodeToParentTransform());
    if (clippingToBounds_) beginClip(renderer, world.applyRect(Rect(0, 0, viewSize_.width, viewSize_.height)));
    // Repeats the usual order of children below 0, own drawing, then the rest, only to put the
    // culled visit in place of the container's own.
    if (culling_ && container_) {
        sortAllChildren();
        const auto& children = getChildren();
        size_t i = 0;
        for (; i < children.size() && children[i]->getZOrder() < 0; ++i) {
            if (children[i] == container_) visitContainerCulled(renderer, world);
            else children[i]->visit(renderer, world);
        }
        draw(renderer, world);
        for (; i < children.size(); ++i) {
            if (children[i] == container_) visitContainerCulled(renderer, world);
            else children[i]->visit(renderer, world);
        }
    } else {
        // Takes the parent's transform, not the one computed above, because the layer's visit
        // applies the node's own transform itself.
        Layer::visit(renderer, parentWorld);
    }
    if (clippingToBounds_) endClip(renderer);
}

}  // namespace engine
