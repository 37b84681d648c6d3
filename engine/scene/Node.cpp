/*
 * Keeps a retained tree of nodes and carries running state, displayed opacity and colour, and
 * transforms down through it. Adding a child checks the tree's shape, takes a reference, passes on
 * the cascaded values and, under a running parent, enters the child at once; removal undoes this
 * and releases last. Changes of order or geometry only set dirty flags, which visit and
 * nodeToParentTransform settle when the result is needed. Callbacks and actions live in the node's
 * scheduler and action manager, registered under the node's pointer, and so must be removed there
 * before the node dies.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/KeepAlive.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"

namespace engine {

namespace {
// One counter for the whole process, raised before use, so a later arrival has a higher number
// whichever parent it joins.
uint64_t g_nextArrival = 0;
unsigned g_depthRefusals = 0;

// Orders by z, then by arrival. The arrivals are passed in because this free function cannot read
// the private field.
bool drawsBefore(const Node* a, const Node* b, uint64_t arrivalA, uint64_t arrivalB) {
    return a->getZOrder() < b->getZOrder() || (a->getZOrder() == b->getZOrder() && arrivalA < arrivalB);
}

// The product is computed as int, so it cannot overflow a byte, and the division truncates: 128
// scaled by 128 is 16384 / 255 = 64. Scaling by 255 leaves a value unchanged.
uint8_t scaleByte(uint8_t value, uint8_t by) { return static_cast<uint8_t>(value * by / 255); }
}  // namespace

// The caller gets an autoreleased node and must retain it, or add it to a parent, to keep it. When
// init() fails, the reference from new is dropped here instead.
Node* Node::create() {
    auto* node = new Node();
    if (!node->init()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

Node::Node() {
    Director* director = Director::getInstance();
    scheduler_ = director->getScheduler();
    scheduler_->retain();
    actionManager_ = director->getActionManager();
    actionManager_->retain();
}

// Actions and callbacks go first, while both managers are still held. A child may outlive this
// node through another reference, so its parent pointer is cleared before its release. The
// managers are released last.
Node::~Node() {
    actionManager_->removeAllActionsFromTarget(this);
    scheduler_->unscheduleAllForTarget(this);
    for (Node* child : kids()) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.reset();
    if (extras_ && extras_->userObject) extras_->userObject->release();
    actionManager_->release();
    scheduler_->release();
}

// --- tree ----------------------------------------------------------------------

void Node::insertChild(Node* child, int zOrder) {
    child->zOrder_ = zOrder;
    child->orderOfArrival_ = ++g_nextArrival;
    if (!children_) children_ = std::make_unique<std::vector<Node*>>();
    children_->push_back(child);
    childrenDirty_ = true;
}

// Null, the node itself, a child that already has a parent, an ancestor and a too deep subtree are
// turned away before anything is changed. To move a child, remove it from its old parent first.
void Node::addChild(Node* child, int zOrder, int tag) {
    if (!child || child == this) return;
    if (child->parent_) {
        VARN_ASSERT(false, "child already has a parent");
        return;
    }
    // A node's own ancestor as its child would close a loop that every walk
    // up the parents (transforms, running state, removal) follows forever.
    for (const Node* up = parent_; up; up = up->parent_) {
        if (up == child) {
            log("addChild refused: the child is an ancestor of this node");
            return;
        }
    }
    if (!depthAllows(child)) {
        log("addChild refused: the tree would be deeper than %d levels", kMaxTreeDepth);
        // addChild returns nothing, so a caller detects a depth refusal by comparing this count
        // before and after the call.
        ++g_depthRefusals;
        return;
    }
    child->retain();
    child->tag_ = tag;
    insertChild(child, zOrder);
    // The parent link must be in place before the onEnter call below, whose hooks may walk up the
    // tree.
    child->parent_ = this;
    int height = child->height_ + 1;
    // Raises the ancestors' heights and stops at the first that is already tall enough. A child of
    // height 3 under a leaf whose parent has height 2 makes the leaf 4 and that parent 5.
    for (Node* up = this; up && up->height_ < height; up = up->parent_, ++height) up->height_ = height;
    // The displayed values are handed down before the child enters, so its hooks already see the
    // cascaded ones.
    if (cascadeOpacity_) child->updateDisplayedOpacity(displayedOpacity_);
    if (cascadeColor_) child->updateDisplayedColor(displayedColor_);
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

unsigned Node::depthRefusals() { return g_depthRefusals; }

// With this node at depth 250, a child of height 6 fits (256) and one of height 7 does not. A
// stored height may be too large after removals, so the costly measuring runs only when the stored
// one would refuse.
bool Node::depthAllows(Node* child) {
    if (!child) return true;
    int depth = 1;  // of this node
    for (const Node* up = parent_; up && depth <= kMaxTreeDepth; up = up->parent_) ++depth;
    // Heights only grow while children come and go; measure before refusing.
    return depth + child->height_ <= kMaxTreeDepth || depth + child->measureHeight() <= kMaxTreeDepth;
}

int Node::measureHeight() {
    // Recursion is bounded: every tree keeps within kMaxTreeDepth.
    int tallest = 0;
    for (Node* c : kids()) tallest = std::max(tallest, c->measureHeight());
    height_ = tallest + 1;
    return height_;
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    // The exit hooks run first and may change the children, so the child is
    // looked up again afterwards.
    if (running_ && child->running_) child->onExit();
    // Cleanup is what discards actions and callbacks. Without it they are only paused by onExit,
    // and resume when the node enters again.
    if (cleanup) child->cleanup();
    if (children_) {
        std::vector<Node*>& list = *children_;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] == child) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    child->parent_ = nullptr;
    // With no parent left to cascade, the child's displayed values go back to its own.
    if (cascadeOpacity_) child->updateDisplayedOpacity(255);
    if (cascadeColor_) child->updateDisplayedColor(Color3B::white());
    // Comes last because it may destroy the child.
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    // Nodes carry this tag by default, so searching for it would remove an arbitrary untagged
    // child.
    if (tag == kInvalidTag) return;
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    std::vector<Node*> children;
    // The list is emptied before the hooks run, so a hook that adds a child fills the member list
    // and does not disturb this loop.
    if (children_) children.swap(*children_);
    for (Node* child : children) {
        if (running_ && child->running_) child->onExit();
        if (cleanup) child->cleanup();
        child->parent_ = nullptr;
    }
    // Releasing in a second pass means that each child has left and lost its parent before the
    // first can be destroyed.
    for (Node* child : children) child->release();
}

void Node::removeFromParent(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::reorderChild(Node* child, int zOrder) {
    if (!child || child->parent_ != this) return;
    child->zOrder_ = zOrder;
    // A fresh arrival number puts the child last among its equals, even when its z is unchanged.
    // Its place in the list changes only at the next sort.
    child->orderOfArrival_ = ++g_nextArrival;
    childrenDirty_ = true;
}

void Node::setZOrder(int zOrder) {
    // Goes through the parent so that its list is marked for sorting. Without a parent the value
    // is just kept, and addChild without a z uses it later.
    if (parent_) parent_->reorderChild(this, zOrder);
    else zOrder_ = zOrder;
}

void Node::sortAllChildren() {
    if (!childrenDirty_) return;
    childrenDirty_ = false;
    if (!children_) return;
    std::vector<Node*>& list = *children_;
    // Insertion sort: children are nearly always in order already.
    for (size_t i = 1; i < list.size(); ++i) {
        Node* moving = list[i];
        size_t j = i;
        // Stops at the first neighbour that does not draw after the moving child. Children (z 0,
        // arrival 1), (z 0, arrival 2), (z -1, arrival 3) end as arrivals 3, 1, 2.
        while (j > 0 && drawsBefore(moving, list[j - 1], moving->orderOfArrival_, list[j - 1]->orderOfArrival_)) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = moving;
    }
}

// Tags need not be unique: the first match in the current list order wins, and sorting can change
// which one that is.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : kids()) {
        if (child->tag_ == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : kids()) {
        if (child->getName() == name) return child;
    }
    return nullptr;
}

// --- geometry --------------------------------------------------------------------

void Node::setAnchorPoint(const Vec2& anchor) {
    anchorPoint_ = anchor;
    anchorInPoints_ = Vec2(contentSize_.width * anchor.x, contentSize_.height * anchor.y);
    transformDirty_ = true;
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    ignoreAnchor_ = ignore;
    transformDirty_ = true;
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    anchorInPoints_ = Vec2(size.width * anchorPoint_.x, size.height * anchorPoint_.y);
    transformDirty_ = true;
}

Rect Node::getBoundingBox() const {
    return nodeToParentTransform().applyRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// The result is cached until a setter marks it dirty. The returned reference is to that cache, so
// its contents change when the transform is next recomputed; copy it to keep a value.
const AffineTransform& Node::nodeToParentTransform() const {
    if (!transformDirty_) return transform_;
    float x = position_.x, y = position_.y;
    if (ignoreAnchor_) {
        // With position (10, 10) and an anchor 50 points in, the anchor goes to (60, 60), so the
        // corner of unscaled, unrotated content is at (10, 10).
        x += anchorInPoints_.x;
        y += anchorInPoints_.y;
    }
    // Clockwise angles: the x axis turns by rotationY, the y axis by rotationX.
    float cx = 1, sx = 0, cy = 1, sy = 0;
    if (rotationX_ != 0 || rotationY_ != 0) {
        // Negated because a positive mathematical angle turns anticlockwise. At 90 degrees the x
        // axis (1, 0) becomes (0, -1), pointing down.
        const float rx = -degreesToRadians(rotationX_), ry = -degreesToRadians(rotationY_);
        cx = std::cos(rx);
        sx = std::sin(rx);
        cy = std::cos(ry);
        sy = std::sin(ry);
    }
    AffineTransform& t = transform_;
    t.a = cy * scaleX_;
    t.b = sy * scaleX_;
    t.c = -sx * scaleY_;
    t.d = cx * scaleY_;
    // The anchor point lands on (x, y).
    t.tx = x - (t.a * anchorInPoints_.x + t.c * anchorInPoints_.y);
    // For position (100, 100), anchor offset (50, 50) and a 90 degree turn, tx is 50 and ty is
    // 150, which puts the anchor back on (100, 100).
    t.ty = y - (t.b * anchorInPoints_.x + t.d * anchorInPoints_.y);
    transformDirty_ = false;
    return transform_;
}

AffineTransform Node::nodeToAncestorTransform(const Node* ancestor) const {
    AffineTransform t = nodeToParentTransform();
    // Each parent's transform is applied after what has been gathered so far. If the ancestor is
    // not met, the walk runs to the root.
    for (const Node* p = parent_; p && p != ancestor; p = p->parent_) t = p->nodeToParentTransform().after(t);
    return t;
}

AffineTransform Node::nodeToWorldTransform() const { return nodeToAncestorTransform(nullptr); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return worldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return nodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - anchorInPoints_;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + anchorInPoints_);
}

// --- colour ------------------------------------------------------------------------

void Node::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    updateDisplayedOpacity(parent_ && parent_->cascadeOpacity_ ? parent_->displayedOpacity_ : 255);
}

// Starts from the node's own opacity, not the last displayed one, so repeated calls do not darken
// it further. The recursion ends at nodes that do not cascade.
void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    displayedOpacity_ = scaleByte(opacity_, parentOpacity);
    if (cascadeOpacity_) {
        for (Node* child : kids()) child->updateDisplayedOpacity(displayedOpacity_);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    cascadeOpacity_ = enabled;
    // The children are updated directly because updateDisplayedOpacity skips them once the flag is
    // off, and they would keep the old scaling.
    for (Node* child : kids()) child->updateDisplayedOpacity(enabled ? displayedOpacity_ : 255);
}

void Node::setColor(const Color3B& color) {
    color_ = color;
    updateDisplayedColor(parent_ && parent_->cascadeColor_ ? parent_->displayedColor_ : Color3B::white());
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    displayedColor_ = Color3B(scaleByte(color_.r, parentColor.r), scaleByte(color_.g, parentColor.g),
                              scaleByte(color_.b, parentColor.b));
    if (cascadeColor_) {
        for (Node* child : kids()) child->updateDisplayedColor(displayedColor_);
    }
}

void Node::setCascadeColorEnabled(bool enabled) {
    cascadeColor_ = enabled;
    for (Node* child : kids()) child->updateDisplayedColor(enabled ? displayedColor_ : Color3B::white());
}

// --- life cycle ------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter, so that a child added by a hook is entered by addChild; the
    // check in the loop then keeps it from entering twice.
    running_ = true;
    resumeSchedulerAndActions();
    // By index: a hook may add children, which addChild already entered.
    for (size_t i = 0; i < kids().size(); ++i) {
        if (!kids()[i]->running_) kids()[i]->onEnter();
    }
}

void Node::onEnterTransitionDidFinish() {
    for (size_t i = 0; i < kids().size(); ++i) kids()[i]->onEnterTransitionDidFinish();
}

void Node::onExit() {
    for (size_t i = 0; i < kids().size(); ++i) {
        if (kids()[i]->running_) kids()[i]->onExit();
    }
    pauseSchedulerAndActions();
    // Cleared only after the children have left, so their exit hooks still see a running parent.
    running_ = false;
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    for (size_t i = 0; i < kids().size(); ++i) kids()[i]->cleanup();
}

// --- drawing ---------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentWorld) {
    if (!visible_) return;
    const AffineTransform world = parentWorld.after(nodeToParentTransform());
    // Must precede the loops: the first stops at the first child with z of 0 or more, so a
    // negative z behind it would be drawn after the node.
    sortAllChildren();
    // The list, once made, lives as long as the node: the reference stays good.
    const std::vector<Node*>& children = kids();
    const size_t count = children.size();
    size_t i = 0;
    for (; i < count && children[i]->zOrder_ < 0; ++i) children[i]->visit(renderer, world);
    draw(renderer, world);
    for (; i < count; ++i) children[i]->visit(renderer, world);
}

// --- actions -----------------------------------------------------------------------------

void Node::setActionManager(ActionManager* manager) {
    if (!manager || manager == actionManager_) return;
    // Actions are dropped, not carried over to the new manager; run them again after the switch.
    actionManager_->removeAllActionsFromTarget(this);
    manager->retain();
    actionManager_->release();
    actionManager_ = manager;
}

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // The last argument starts the action paused when the node is not running; onEnter resumes it.
    actionManager_->addAction(action, this, !running_);
    return action;
}

void Node::stopAction(Action* action) { actionManager_->removeAction(action); }
void Node::stopAllActions() { actionManager_->removeAllActionsFromTarget(this); }
void Node::stopActionByTag(int tag) { actionManager_->removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) const {
    return actionManager_->getActionByTag(tag, const_cast<Node*>(this));
}
size_t Node::numberOfRunningActions() const {
    return actionManager_->numberOfRunningActionsInTarget(const_cast<Node*>(this));
}

// --- scheduled callbacks -------------------------------------------------------------------

void Node::setScheduler(Scheduler* scheduler) {
    if (!scheduler || scheduler == scheduler_) return;
    // Timers and the per-frame update are dropped as well, and must be scheduled again on the new
    // scheduler.
    scheduler_->unscheduleAllForTarget(this);
    scheduler->retain();
    scheduler_->release();
    scheduler_ = scheduler;
}

// A scheduled callback may drop the node (a scroll handler that removes its
// view during a fling): the node is held until the callback returns.
void Node::scheduleUpdateWithPriority(int priority) {
    scheduler_->scheduleUpdate(this, priority, !running_, [this](float dt) {
        KeepAlive self(this);
        update(dt);
    });
}

void Node::unscheduleUpdate() { scheduler_->unscheduleUpdate(this); }

void Node::schedule(SchedulerCallback callback, const std::string& key, float interval, unsigned repeat,
                    float delay) {
    scheduler_->schedule(
        this, key,
        [this, callback = std::move(callback)](float dt) {
            KeepAlive self(this);
            callback(dt);
        },
        interval, repeat, delay, !running_);
}

void Node::scheduleOnce(SchedulerCallback callback, const std::string& key, float delay) {
    // Interval 0 and repeat 0 give a single call once the delay is over.
    schedule(std::move(callback), key, 0, 0, delay);
}

void Node::unschedule(const std::string& key) { scheduler_->unschedule(this, key); }

bool Node::isScheduled(const std::string& key) const { return scheduler_->isScheduled(this, key); }

void Node::unscheduleAllSelectors() { scheduler_->unscheduleAllForTarget(this); }

void Node::pauseSchedulerAndActions() {
    scheduler_->pauseTarget(this);
    actionManager_->pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
    scheduler_->resumeTarget(this);
    actionManager_->resumeTarget(this);
}

void Node::setUserObject(Ref* object) {
    if (!extras_ && !object) return;
    // Retained before the old object is released, so that setting the same object again cannot
    // destroy it in between.
    if (object) object->retain();
    Extras& more = extras();
    if (more.userObject) more.userObject->release();
    more.userObject = object;
}

// One shared empty list lets kids() return a reference for nodes that have no list of their own.
const std::vector<Node*>& Node::noChildren() {
    static const std::vector<Node*> none;
    return none;
}

const std::string& Node::noName() {
    static const std::string none;
    return none;
}

}  // namespace engine
