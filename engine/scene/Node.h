#pragma once
// The scene-graph node: a transform, children kept in draw order, and the
// node's scheduled callbacks and running actions.
//
// Children: sorted by z-order, equal z in order of arrival (adding or
// reordering a child makes it the last of its z). A node retains its
// children. Visit order: children with negative z, the node itself, then
// the rest.
//
// Transform (node space → parent space):
//   T(position [+ anchorInPoints when the anchor is ignored for position])
//   · rotation/scale · T(-anchorInPoints)
// Rotation is clockwise in degrees. rotationX and rotationY turn the node's
// axes separately (like a skew): rotationY turns the x axis and rotationX
// the y axis; setRotation sets both, and with both equal the node rotates.
//
// Each node uses a scheduler and an action manager (the director's unless
// replaced); setScheduler/setActionManager move the node onto another clock.
// While the node is not running (not in a running scene) its callbacks and
// actions are paused.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

class Action;
class ActionManager;
class Renderer;

class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // An autoreleased node, or null when init() fails.
    static Node* create();
    // Initialisation hook of derived nodes; create() calls it.
    virtual bool init() { return true; }

    // --- tree ------------------------------------------------------------
    // The deepest a tree may be (a root alone is 1 deep). Drawing, entering,
    // leaving, cleaning up, destroying and the touch and key dispatch each
    // recurse once per level; at this depth they keep well inside a 1 MB
    // thread stack (an Android GL thread). addChild refuses a child whose
    // subtree would end deeper, and leaves both trees as they were.
    static constexpr int kMaxTreeDepth = 256;
    // Whether adding `child` here keeps the tree within kMaxTreeDepth.
    bool depthAllows(Node* child);
    // How many addChild calls of the process were refused for depth (the
    // script binding turns a refusal into a Lua error).
    static unsigned depthRefusals();

    virtual void addChild(Node* child, int zOrder, int tag);
    void addChild(Node* child, int zOrder) { addChild(child, zOrder, child ? child->tag_ : kInvalidTag); }
    void addChild(Node* child) { addChild(child, child ? child->zOrder_ : 0); }
    // `cleanup` also stops the removed node's actions and callbacks (and
    // its descendants').
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    virtual void reorderChild(Node* child, int zOrder);
    // Brings the children into draw order (visit does it when needed).
    void sortAllChildren();

    Node* getParent() const { return parent_; }
    // In draw order once sorted.
    const std::vector<Node*>& getChildren() const { return kids(); }
    size_t getChildrenCount() const { return kids().size(); }
    // Room for `count` children in all (a node about to be given a known
    // number of children then holds no spare room).
    void reserveChildren(size_t count) {
        if (!children_) children_ = std::make_unique<std::vector<Node*>>();
        children_->reserve(count);
    }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;

    int getZOrder() const { return zOrder_; }
    void setZOrder(int zOrder);
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& getName() const { return extras_ ? extras_->name : noName(); }
    void setName(const std::string& name) {
        if (extras_ || !name.empty()) extras().name = name;
    }

    // --- geometry ----------------------------------------------------------
    virtual void setPosition(const Vec2& position) { position_ = position; transformDirty_ = true; }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }

    // In units of the content size; (0,0) is bottom-left.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    const Vec2& getAnchorPointInPoints() const { return anchorInPoints_; }
    // When true the position names the bottom-left corner of the unscaled,
    // unrotated content; the anchor stays the centre of rotation and scale.
    void ignoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    virtual void setScale(float scale) { setScaleXY(scale, scale); }
    void setScale(float scaleX, float scaleY) { setScaleXY(scaleX, scaleY); }
    virtual void setScaleX(float scaleX) { setScaleXY(scaleX, scaleY_); }
    virtual void setScaleY(float scaleY) { setScaleXY(scaleX_, scaleY); }
    // Scale x when both agree (as a single scale is read back).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    virtual void setRotation(float degrees) { setRotationXY(degrees, degrees); }
    virtual void setRotationX(float degrees) { setRotationXY(degrees, rotationY_); }
    virtual void setRotationY(float degrees) { setRotationXY(rotationX_, degrees); }
    float getRotation() const { return rotationX_; }
    float getRotationX() const { return rotationX_; }
    float getRotationY() const { return rotationY_; }

    // Bounding box of the content in parent coordinates.
    Rect getBoundingBox() const;

    // --- visibility and colour -------------------------------------------
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }

    // The displayed opacity and colour are the node's own values, multiplied
    // by the parent's displayed values when the parent cascades.
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }

    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return color_; }
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // Additive colour (offsets −255 … 255 per channel) that sprites add to
    // their texels; plain nodes only keep it.
    virtual void setAdditiveColor(const Color4F& offsets) {
        if (extras_ || !sameBits(offsets, Extras::kNoOffsets)) extras().additiveColor = offsets;
    }
    const Color4F& getAdditiveColor() const { return extras_ ? extras_->additiveColor : Extras::kNoOffsets; }

    // --- transforms --------------------------------------------------------
    const AffineTransform& nodeToParentTransform() const;
    AffineTransform parentToNodeTransform() const { return nodeToParentTransform().inverted(); }
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }
    // Node space → the space of `ancestor` (world space when it is null or
    // not an ancestor).
    AffineTransform nodeToAncestorTransform(const Node* ancestor) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;

    // --- life cycle ----------------------------------------------------------
    // Entering a running scene: resumes callbacks and actions, then the children.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    // Leaving it: the children first, then pauses callbacks and actions.
    virtual void onExit();
    // Stops actions and callbacks of the node and its descendants.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // --- drawing -------------------------------------------------------------
    // Draws the subtree: nothing when invisible.
    virtual void visit(Renderer& renderer, const AffineTransform& parentWorld);
    // Draws the node itself with its world transform (nothing for plain nodes).
    virtual void draw(Renderer& renderer, const AffineTransform& world) {}

    // --- actions ---------------------------------------------------------------
    virtual void setActionManager(ActionManager* manager);
    ActionManager* getActionManager() const { return actionManager_; }
    // Runs the action (returned for chaining), paused while not running.
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopAllActions();
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t numberOfRunningActions() const;

    // --- scheduled callbacks -----------------------------------------------
    virtual void setScheduler(Scheduler* scheduler);
    Scheduler* getScheduler() const { return scheduler_; }

    // Per-frame update: calls update(dt) every tick.
    virtual void update(float dt) {}
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();

    // Keyed callbacks (see Scheduler::schedule for interval, repeat, delay).
    void schedule(SchedulerCallback callback, const std::string& key, float interval = 0,
                  unsigned repeat = Scheduler::kRepeatForever, float delay = 0);
    void scheduleOnce(SchedulerCallback callback, const std::string& key, float delay);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;

    // Member selectors: `node->schedule(&MyNode::tick, 0.5f)`.
    template <class T>
    void schedule(void (T::*selector)(float), float interval = 0,
                  unsigned repeat = Scheduler::kRepeatForever, float delay = 0) {
        T* self = static_cast<T*>(this);
        schedule([self, selector](float dt) { (self->*selector)(dt); }, selectorKey(selector),
                 interval, repeat, delay);
    }
    template <class T>
    void scheduleOnce(void (T::*selector)(float), float delay) {
        schedule(selector, 0, 0, delay);
    }
    template <class T>
    void unschedule(void (T::*selector)(float)) { unschedule(selectorKey(selector)); }
    template <class T>
    bool isScheduled(void (T::*selector)(float)) const { return isScheduled(selectorKey(selector)); }

    // Timers and the per-frame update of this node.
    void unscheduleAllSelectors();

    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    // --- user data ---------------------------------------------------------------
    void* getUserData() const { return extras_ ? extras_->userData : nullptr; }
    void setUserData(void* data) {
        if (extras_ || data) extras().userData = data;
    }
    Ref* getUserObject() const { return extras_ ? extras_->userObject : nullptr; }
    void setUserObject(Ref* object);  // retained

protected:
    Node();
    ~Node() override;

    // The key under which a member selector is scheduled: its bytes.
    template <class S>
    static std::string selectorKey(S selector) {
        std::string key("\x01sel:", 5);
        key.append(reinterpret_cast<const char*>(&selector), sizeof selector);
        return key;
    }

    void setScaleXY(float scaleX, float scaleY) { scaleX_ = scaleX; scaleY_ = scaleY; transformDirty_ = true; }
    void setRotationXY(float x, float y) { rotationX_ = x; rotationY_ = y; transformDirty_ = true; }
    // Recomputes the displayed opacity/colour from the parent and passes it on.
    void updateDisplayedOpacity(uint8_t parentOpacity);
    void updateDisplayedColor(const Color3B& parentColor);

private:
    // What most nodes never set (a sprite part of an actor sets none of it),
    // out of line: made by the first write of a value other than the
    // default, so that a node without them holds one pointer instead.
    struct Extras {
        static constexpr Color4F kNoOffsets{0, 0, 0, 0};
        std::string name;
        Color4F additiveColor = kNoOffsets;
        void* userData = nullptr;
        Ref* userObject = nullptr;  // retained
    };
    Extras& extras() {
        if (!extras_) extras_ = std::make_unique<Extras>();
        return *extras_;
    }
    static const std::string& noName();
    // The children: most nodes (the sprites of a scene) have none, and hold
    // a null pointer instead of an empty vector. Made with the first child,
    // the list then lives as long as the node.
    const std::vector<Node*>& kids() const { return children_ ? *children_ : noChildren(); }
    static const std::vector<Node*>& noChildren();
    // Bit for bit, so that a negative zero is kept as it was given.
    static bool sameBits(const Color4F& a, const Color4F& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    void insertChild(Node* child, int zOrder);
    // The exact height of the subtree, refreshed into height_ on the way.
    int measureHeight();

    // The fields actions write every frame come first, beside the object's
    // header, so that animating a node touches as few cache lines as possible.
    Vec2 position_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotationX_ = 0, rotationY_ = 0;
    mutable bool transformDirty_ = true;
    bool visible_ = true;
    bool running_ = false;
    bool ignoreAnchor_ = false;
    bool childrenDirty_ = false;
    bool cascadeOpacity_ = false;
    bool cascadeColor_ = false;
    uint8_t opacity_ = 255;
    uint8_t displayedOpacity_ = 255;
    Color3B color_;
    Color3B displayedColor_;
    int zOrder_ = 0;
    // Levels of the subtree rooted here (1 without children), never below the
    // truth: it grows as children come and is measured again only when an
    // addChild would be refused.
    int height_ = 1;

    Node* parent_ = nullptr;
    std::unique_ptr<std::vector<Node*>> children_;  // retained
    uint64_t orderOfArrival_ = 0;
    int tag_ = kInvalidTag;
    std::unique_ptr<Extras> extras_;

    Vec2 anchorPoint_;
    Vec2 anchorInPoints_;
    Size contentSize_;
    mutable AffineTransform transform_;

    Scheduler* scheduler_ = nullptr;          // retained
    ActionManager* actionManager_ = nullptr;  // retained
};

}  // namespace engine
