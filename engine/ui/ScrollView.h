#pragma once
// A layer that shows a window (the view size) onto a larger container and
// scrolls it by dragging.
//
// The content offset is the container's position in the view's space:
// (0, 0) shows the container's bottom-left corner at the view's
// bottom-left; offsets run from minContainerOffset() (the container's
// top-right corner at the view's top-right) to maxContainerOffset() (0, 0).
// A container smaller than the view on an axis sits at the view's left, and
// at its top.
//
// Touches: a touch that begins inside the visible view rectangle is
// claimed (at most two at once). One touch drags the content once it has
// moved more than the touch slop (0.04375 inch on the screen) since it
// began; each accepted move is divided by the bounce damping and filtered
// by the direction. On release the content keeps moving and slows down
// (deceleration); past the edges it bounces back (when bounceable; when not,
// it never leaves the edges). Two touches pinch: the distance between them,
// against the distance when the second touch began, scales the zoom within
// its limits, about their midpoint.
//
// Drawing: with clipping to bounds the view draws only inside its visible
// rectangle (a scissor rectangle set and reset by custom commands, so a
// batching renderer ends its batch there); a view inside a clipping view
// draws inside the intersection of both. With culling on, the container's
// children whose bounding boxes lie wholly outside the visible rectangle
// are not visited.
//
// Reports: after every change of the content offset the delegate's
// scrollViewDidScroll and the "scroll" script handler; after every change
// of the zoom scrollViewDidZoom and the "zoom" handler (after the scroll
// report of the offset change the zoom brings).
#include <memory>
#include <vector>

#include "engine/scene/Layer.h"
#include "engine/base/ScriptHandler.h"

namespace engine {

namespace script {
class HandlerOwner;
}

class ScrollView;

enum class ScrollViewDirection : int {
    None = -1,
    Horizontal = 0,
    Vertical = 1,
    Both = 2,
};

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* view) {}
    virtual void scrollViewDidZoom(ScrollView* view) {}
};

class ScrollView : public Layer {
public:
    // Script handler events.
    enum : int { kScrollViewScroll = 0, kScrollViewZoom = 1 };

    // Duration of an animated offset change and of the bounce back.
    static constexpr float kBounceDuration = 0.15f;
    // The touch slop in inches.
    static constexpr float kTouchSlopInches = 0.04375f;

    // A view of 200 x 200 with a new empty container.
    static ScrollView* create();
    // Null when initialisation fails. A null container gets a new empty layer.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    bool init() override;
    virtual bool initWithViewSize(const Size& viewSize, Node* container);

    // --- offset and zoom --------------------------------------------------------
    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset() const;
    // Moves the content to `offset` over `duration` seconds (reports every frame).
    void setContentOffsetInDuration(Vec2 offset, float duration);
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;

    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    void setZoomScaleInDuration(float scale, float duration);
    float getZoomScale() const;
    void setMinScale(float scale) { minScale_ = scale; }
    void setMaxScale(float scale) { maxScale_ = scale; }
    float getMinScale() const { return minScale_; }
    float getMaxScale() const { return maxScale_; }

    // --- the view ---------------------------------------------------------------
    void setViewSize(const Size& size);
    const Size& getViewSize() const { return viewSize_; }
    Node* getContainer() const { return container_; }
    // Replaces the container (a null container is ignored).
    void setContainer(Node* container);
    // The container's content size (the scrollable area); setContentSize
    // sets it, the node's own content size is the view size.
    void setContentSize(const Size& size) override;
    Size getContainerSize() const;

    void setDirection(ScrollViewDirection direction) { direction_ = direction; }
    ScrollViewDirection getDirection() const { return direction_; }
    void setBounceable(bool bounceable) { bounceable_ = bounceable; }
    bool isBounceable() const { return bounceable_; }
    void setClippingToBounds(bool clipping) { clippingToBounds_ = clipping; }
    bool isClippingToBounds() const { return clippingToBounds_; }
    // Each drag move is divided by these (per axis; values <= 0 count as 1).
    void setBounceDamping(Vec2 damping) { bounceDamping_ = damping; }
    Vec2 getBounceDamping() const;
    void setCullingEnabled(bool culling) { culling_ = culling; }
    bool isCullingEnabled() const { return culling_; }

    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }  // not retained
    ScrollViewDelegate* getDelegate() const { return delegate_; }

    // --- state ------------------------------------------------------------------
    bool isDragging() const { return dragging_; }
    bool isTouchMoved() const { return touchMoved_; }
    // True while the content moves back inside the edges after a drag or
    // the deceleration left it outside.
    bool isBouncing() const { return bouncing_; }
    bool isDecelerating() const { return decelerating_; }

    // The visible part of the container, in the container's space.
    Rect visibleRectInContainer() const;
    // Whether the node's bounding box meets / lies inside the visible view
    // rectangle (any node below the container).
    bool isNodeVisible(Node* node) const;
    bool isNodeFullyVisible(Node* node) const;
    // The content offset (within the scroll range) nearest to the current
    // one at which the node is fully visible; a node larger than the view
    // is aligned at its left / top. The current offset when it already is.
    Vec2 getNodeFullyVisibleOffset(Node* node) const;

    // The visible view rectangle in world coordinates.
    Rect getViewRect() const;

    // --- script handlers --------------------------------------------------------
    void registerScriptHandler(script::Handler handler, int event);
    void unregisterScriptHandler(int event);
    int getScriptHandler(int event) const;

    // --- node and layer overrides -----------------------------------------------
    void addChild(Node* child, int zOrder, int tag) override;
    using Node::addChild;
    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;
    void visit(Renderer& renderer, const AffineTransform& parentWorld) override;
    void onExit() override;

protected:
    ScrollView();
    ~ScrollView() override;

    struct TrackedTouch {
        int id;
        Vec2 location;  // world
    };
    const std::vector<TrackedTouch>& trackedTouches() const { return touches_; }
    bool isTracked(int id) const;
    void updateTracked(const Touch& touch);

    // Touch-slop test of a move `distance` (design units along the drag).
    static bool isBelowSlop(float distance);
    // The drag distance along the view's direction.
    float dragDistance(Vec2 move) const;
    // The move filtered by the direction and divided by the damping.
    Vec2 dampedMove(Vec2 move) const;
    // Moves the content by `move` without animation (records the scroll
    // distance for the deceleration).
    void scrollBy(Vec2 move);
    // Pinch step with the two tracked touches.
    void pinch();

    Vec2 touchPoint_;          // last accepted touch point, in this node's space
    float touchLength_ = 0;    // pinch distance at its start, in the container's space
    Vec2 scrollDistance_;      // last drag move, the start of the deceleration
    bool dragging_ = false;
    bool touchMoved_ = false;

private:
    void relocateContainer(bool animated);
    void deaccelerate(float dt);
    void stopDeceleration();
    void stopOffsetAnimation();
    void stepOffsetAnimation(float dt);
    void stepZoomAnimation(float dt);
    void clampIfNotBounceable(Vec2& offset) const;
    void report(bool zoom);  // the scroll or the zoom report
    int reportDepth_ = 0;    // reports running now, nested
    bool toldDepth_ = false;
    // Drops a tracked touch; true when none is left (the drag is over).
    bool forgetTouch(int id);
    void applyZoom(float scale, Vec2 pivotInView);
    void visitContainerCulled(Renderer& renderer, const AffineTransform& world);

    Node* container_ = nullptr;  // retained (and a child)
    Size viewSize_;
    ScrollViewDirection direction_ = ScrollViewDirection::Both;
    bool bounceable_ = true;
    bool clippingToBounds_ = true;
    bool culling_ = false;
    bool bouncing_ = false;
    bool decelerating_ = false;
    Vec2 bounceDamping_{1, 1};
    float minScale_ = 1, maxScale_ = 1;
    ScrollViewDelegate* delegate_ = nullptr;
    std::vector<TrackedTouch> touches_;

    struct OffsetAnimation {
        bool running = false;
        Vec2 from, to;
        float elapsed = 0, duration = 0;
        bool bounce = false;
    } offsetAnimation_;
    struct ZoomAnimation {
        bool running = false;
        float from = 1, to = 1;
        float elapsed = 0, duration = 0;
    } zoomAnimation_;

    std::shared_ptr<script::HandlerOwner> scrollHandler_;
    std::shared_ptr<script::HandlerOwner> zoomHandler_;
};

// Scissor clipping through custom commands: beginClip intersects `worldRect`
// with the clip in force and sets it; endClip restores the previous one.
// Only the GL backend scissors; other backends just count the commands.
void beginClip(Renderer& renderer, const Rect& worldRect);
void endClip(Renderer& renderer);
// The clip in force while drawing (the whole plane when none).
bool currentClip(Rect* worldRect);

}  // namespace engine
