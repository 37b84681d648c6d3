/*
 * Publishes scene graph nodes to Lua. bindNode registers many member functions as they stand and
 * wraps others in small adapters that supply defaults, ignore nil arguments or combine calls. Two
 * adapters do more: scheduleScriptUpdate ties the life of a Lua handler to the callback held by
 * the scheduler, and addChildWithinDepth reads a refusal counter around the call to turn a refusal
 * into a script error. The coordinate adapters build on the node's transforms to its parent, an
 * ancestor and the world, adding its anchor where the point is given relative to it.
 */
#include <string>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Values.h"
#include "engine/scene/Node.h"
#include "engine/base/HandlerOwner.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

// Walks from the node itself up through its parents and stops at the first hidden one, so a
// visible node under a hidden parent gives false. Opacity plays no part. A null node skips the
// loop and gives true.
bool isVisibleInTree(Node* node) {
    for (const Node* n = node; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

// Calls the handler with dt every frame; the node's cleanup (or its
// destruction) unschedules the update and so releases the handler.
void scheduleScriptUpdate(Node* node, Handler handler, std::optional<int> priority) {
    Scheduler* scheduler = node->getScheduler();
    // Without a scheduler no callback will own the handler, so it is handed back to the script
    // engine here by its id. With no active engine either, the call simply returns.
    if (!scheduler) {
        if (ScriptEngine* engine = activeScriptEngine()) engine->releaseHandler(handler.id);
        return;
    }
    // The callback below captures this shared owner, so copies of the callback share one handler,
    // and it is released when the last of them is destroyed, not with each copy.
    auto owned = HandlerOwner::share(handler);
    // An omitted priority counts as 0. A node that is not running is scheduled paused and gets no
    // calls until it is resumed as a target. The scheduler keeps one update per node, so a second
    // call from a script replaces the first handler instead of adding to it.
    scheduler->scheduleUpdate(node, priority.value_or(0), !node->isRunning(), [owned](float dt) {
        ScriptEngine* engine = activeScriptEngine();
        // The engine is looked up on each call, not captured. If none is active, this frame's call
        // is skipped but the update stays scheduled.
        if (!engine) return;
        Array* args = Array::create();
        args->addObject(Float::create(dt));
        engine->executeWithArgs(owned->handler(), args);
    });
}

// addChild with the refusal for depth as the script's error. A refusal met
// by a handler the call ran is that handler's: a child that found its
// parent refuses nothing.
template <class... ZOrderAndTag>
Refusal addChildWithinDepth(Node* self, Node* child, ZOrderAndTag... zOrderAndTag) {
    // An empty Refusal means no error, so a nil child ends here as a quiet success and the node is
    // left untouched.
    if (!child) return Refusal{};
    // The counter is shared by all nodes and may also rise through nested calls, so its value
    // before the call matters only for comparison with the value after it.
    const unsigned before = Node::depthRefusals();
    self->addChild(child, zOrderAndTag...);
    // Both signs are needed to report an error: the counter moved and the child has no parent. If
    // it goes from 3 to 4 while the child did get a parent, the refusal came from a nested
    // addChild and is not reported here.
    if (Node::depthRefusals() == before || child->getParent()) return Refusal{};
    // Static because the Refusal is given a bare character pointer: the text must still exist
    // after this function returns. It is built on the first refusal met by each form of the
    // template.
    static const std::string tooDeep =
        "the tree would be deeper than " + std::to_string(Node::kMaxTreeDepth) + " levels";
    return Refusal{tooDeep.c_str()};
}

}  // namespace

/// Node: an element of the scene graph, with the node-space conversions scripts use
/// (ancestor, parent and rect forms) and script-driven per-frame updates.
///   addChild: (child [, z order [, tag]]); a nil child is ignored; refuses a child that
///     would make the tree deeper than its limit ("the tree would be deeper than 256
///     levels").
void bindNode(lua_State* L) {
    // A name registered more than once offers several argument lists: addChild takes a child, then
    // optionally a z order, then a tag, while setPosition and setScale each have two forms. A
    // lambda stands where an argument may be nil or left out, or where the member function is
    // overloaded. runAction with a nil action returns nil instead of calling the node.
    Module(L).klass<Node>("Node").base<Ref>()
        .fn("create", &Node::create)
        .constant("kInvalidTag", Node::kInvalidTag)
        // tree
        .method("addChild", &addChildWithinDepth<>)
        .method("addChild", &addChildWithinDepth<int>)
        .method("addChild", &addChildWithinDepth<int, int>)
        .method("removeChild", [](Node* self, Node* child, std::optional<bool> cleanup) {
            // A nil child is ignored. Leaving out cleanup means true here and in the three removal
            // functions that follow; a script that wants to keep the child's updates and actions
            // for later use has to pass false.
            if (child) self->removeChild(child, cleanup.value_or(true));
        })
        .method("removeChildByTag", [](Node* self, int tag, std::optional<bool> cleanup) {
            self->removeChildByTag(tag, cleanup.value_or(true));
        })
        .method("removeAllChildren", [](Node* self, std::optional<bool> cleanup) {
            self->removeAllChildren(cleanup.value_or(true));
        })
        .method("removeFromParent", [](Node* self, std::optional<bool> cleanup) {
            self->removeFromParent(cleanup.value_or(true));
        })
        .method("reorderChild", [](Node* self, Node* child, int z) { if (child) self->reorderChild(child, z); })
        .fn("sortAllChildren", &Node::sortAllChildren)
        .fn("getParent", &Node::getParent)
        .fn("getChildren", &Node::getChildren)
        .fn("getChildrenCount", &Node::getChildrenCount)
        .fn("getChildByTag", &Node::getChildByTag)
        .fn("getChildByName", &Node::getChildByName)
        .fn("getZOrder", &Node::getZOrder)
        .fn("setZOrder", &Node::setZOrder)
        .fn("getTag", &Node::getTag)
        .fn("setTag", &Node::setTag)
        .fn("getName", &Node::getName)
        .fn("setName", &Node::setName)
        // geometry
        .method("setPosition", [](Node* self, const Vec2& p) { self->setPosition(p); })
        .method("setPosition", [](Node* self, float x, float y) { self->setPosition(x, y); })
        .fn("getPosition", &Node::getPosition)
        .fn("getPositionX", &Node::getPositionX)
        .fn("getPositionY", &Node::getPositionY)
        .fn("setPositionX", &Node::setPositionX)
        .fn("setPositionY", &Node::setPositionY)
        .fn("setAnchorPoint", &Node::setAnchorPoint)
        .fn("getAnchorPoint", &Node::getAnchorPoint)
        .fn("getAnchorPointInPoints", &Node::getAnchorPointInPoints)
        .fn("ignoreAnchorPointForPosition", &Node::ignoreAnchorPointForPosition)
        .fn("isIgnoreAnchorPointForPosition", &Node::isIgnoreAnchorPointForPosition)
        .fn("setContentSize", &Node::setContentSize)
        .fn("getContentSize", &Node::getContentSize)
        .method("setScale", [](Node* self, float s) { self->setScale(s); })
        .method("setScale", [](Node* self, float sx, float sy) { self->setScale(sx, sy); })
        .fn("setScaleX", &Node::setScaleX)
        .fn("setScaleY", &Node::setScaleY)
        .fn("getScale", &Node::getScale)
        .fn("getScaleX", &Node::getScaleX)
        .fn("getScaleY", &Node::getScaleY)
        .fn("setRotation", &Node::setRotation)
        .fn("setRotationX", &Node::setRotationX)
        .fn("setRotationY", &Node::setRotationY)
        .fn("getRotation", &Node::getRotation)
        .fn("getRotationX", &Node::getRotationX)
        .fn("getRotationY", &Node::getRotationY)
        .fn("getBoundingBox", &Node::getBoundingBox)
        // visibility and colour
        .fn("setVisible", &Node::setVisible)
        .fn("isVisible", &Node::isVisible)
        .method("isVisibleInTree", &isVisibleInTree)
        .fn("setOpacity", &Node::setOpacity)
        .fn("getOpacity", &Node::getOpacity)
        .fn("getDisplayedOpacity", &Node::getDisplayedOpacity)
        .fn("setCascadeOpacityEnabled", &Node::setCascadeOpacityEnabled)
        .fn("isCascadeOpacityEnabled", &Node::isCascadeOpacityEnabled)
        .fn("setColor", &Node::setColor)
        .fn("getColor", &Node::getColor)
        .fn("getDisplayedColor", &Node::getDisplayedColor)
        .fn("setCascadeColorEnabled", &Node::setCascadeColorEnabled)
        .fn("isCascadeColorEnabled", &Node::isCascadeColorEnabled)
        .fn("setAdditiveColor", &Node::setAdditiveColor)
        .fn("getAdditiveColor", &Node::getAdditiveColor)
        // transforms and space conversions
        .fn("nodeToParentTransform", &Node::nodeToParentTransform)
        .fn("parentToNodeTransform", &Node::parentToNodeTransform)
        .fn("nodeToWorldTransform", &Node::nodeToWorldTransform)
        .fn("worldToNodeTransform", &Node::worldToNodeTransform)
        .fn("nodeToAncestorTransform", &Node::nodeToAncestorTransform)
        .method("ancestorToNodeTransform",
                [](Node* self, Node* ancestor) { return self->nodeToAncestorTransform(ancestor).inverted(); })
        .fn("convertToNodeSpace", &Node::convertToNodeSpace)
        .fn("convertToWorldSpace", &Node::convertToWorldSpace)
        .fn("convertToNodeSpaceAR", &Node::convertToNodeSpaceAR)
        .fn("convertToWorldSpaceAR", &Node::convertToWorldSpaceAR)
        .method("convertToParentSpace", [](Node* self, const Vec2& p) { return self->nodeToParentTransform().apply(p); })
        .method("convertToParentSpaceAR", [](Node* self, const Vec2& p) {
            // The point is relative to the anchor, so the anchor is added before the transform.
            // With an anchor at (50, 20) in points, the input (0, 0) converts the node's own point
            // (50, 20).
            return self->nodeToParentTransform().apply(p + self->getAnchorPointInPoints());
        })
        .method("convertToAncestorSpace", [](Node* self, const Vec2& p, Node* ancestor) {
            // The matrix leads from this node up to the ancestor; ancestorToNodeTransform above
            // uses the inverse of the same matrix for the way down.
            return self->nodeToAncestorTransform(ancestor).apply(p);
        })
        .method("convertToAncestorSpaceAR", [](Node* self, const Vec2& p, Node* ancestor) {
            // The anchor added is this node's, not the ancestor's: the input is relative to the
            // anchor, but the result is in the ancestor's plain node space.
            return self->nodeToAncestorTransform(ancestor).apply(p + self->getAnchorPointInPoints());
        })
        .method("convertRectToNodeSpace", [](Node* self, const Rect& r) { return self->worldToNodeTransform().applyRect(r); })
        .method("convertRectToWorldSpace", [](Node* self, const Rect& r) { return self->nodeToWorldTransform().applyRect(r); })
        .method("convertRectToParentSpace", [](Node* self, const Rect& r) { return self->nodeToParentTransform().applyRect(r); })
        .method("convertRectToAncestorSpace", [](Node* self, const Rect& r, Node* ancestor) {
            return self->nodeToAncestorTransform(ancestor).applyRect(r);
        })
        // life cycle
        .fn("onEnter", &Node::onEnter)
        .fn("onEnterTransitionDidFinish", &Node::onEnterTransitionDidFinish)
        .fn("onExit", &Node::onExit)
        .fn("cleanup", &Node::cleanup)
        .fn("isRunning", &Node::isRunning)
        // actions
        .fn("setActionManager", &Node::setActionManager)
        .fn("getActionManager", &Node::getActionManager)
        .method("runAction", [](Node* self, Action* action) { return action ? self->runAction(action) : nullptr; })
        .method("stopAction", [](Node* self, Action* action) { if (action) self->stopAction(action); })
        .fn("stopAllActions", &Node::stopAllActions)
        .fn("stopActionByTag", &Node::stopActionByTag)
        .fn("getActionByTag", &Node::getActionByTag)
        .fn("numberOfRunningActions", &Node::numberOfRunningActions)
        // scheduled callbacks
        .fn("setScheduler", &Node::setScheduler)
        .fn("getScheduler", &Node::getScheduler)
        .method("scheduleUpdateWithPriorityLua", &scheduleScriptUpdate)
        .fn("unscheduleUpdate", &Node::unscheduleUpdate)
        .fn("unscheduleAllSelectors", &Node::unscheduleAllSelectors)
        .fn("pauseSchedulerAndActions", &Node::pauseSchedulerAndActions)
        .fn("resumeSchedulerAndActions", &Node::resumeSchedulerAndActions)
        // user data
        .fn("getUserObject", &Node::getUserObject)
        .fn("setUserObject", &Node::setUserObject);
}

}  // namespace engine::script
