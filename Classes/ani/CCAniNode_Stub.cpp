/*
 * Keeps an animation node's state and turns its tree of node records into live parts. init() must
 * succeed first, since it makes the lists that initSprites() fills. initSprites() walks the
 * records depth first: records with children become containers, type 1 becomes a sprite, type 2 a
 * nested animation, and other types are handed to a script handler that builds the effect. Parts
 * made here are registered by name, while the counters and spritesSeen carry over from one level
 * of the recursion to the next.
 */
#include "ani/CCAniNode_Stub.h"

#include <cstdlib>
#include <string>

#include "ani/CCAniNode.h"
#include "ani/CCAniSprite.h"
#include "engine/base/HandlerOwner.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "utilities/StringUtil.h"

namespace an {

namespace {

// Zeroes the caller's variable through the reference, so a second call on the same handler does
// nothing. Values of 0 or less mean no handler.
void releaseScriptHandler(int& handler) {
    if (handler > 0) {
        if (engine::ScriptEngine* engine = engine::script::activeScriptEngine()) engine->releaseHandler(handler);
    }
    handler = 0;
}

// Equipment and weapon variants: a part named prefix + number is built only
// for the chosen number (a name that is only the prefix always is).
bool variantHidden(const char* name, const char* prefix, int index) {
    // A negative index turns the filter off and every variant is built. Both prefixes in use are
    // four characters long, which is what the fixed 4 relies on: "eqp_12" with index 3 reads 12
    // and is hidden, while "eqp_" alone stays. A suffix that is not a number reads as 0.
    if (index < 0 || !name) return false;
    const std::string text(name);
    if (text.size() <= 4 || !CStringUtil::startsWith(text, prefix, true)) return false;
    return std::atoi(text.substr(4, 5).c_str()) != index;
}

// Nested animations load while their owner initialises; a folder that names
// itself (directly, through an empty img, or further down) would nest for
// ever. Authored actors nest one or two levels.
constexpr int kMaxNestedAnimations = 16;
int gNestingDepth = 0;  // main thread only, like every animation node

// The first request for a name creates its list, and later requests get the same array. The map
// holds the reference, so callers borrow the pointer.
engine::Array* listFor(std::map<std::string, engine::RefPtr<engine::Array>>& lists, const std::string& name) {
    engine::RefPtr<engine::Array>& slot = lists[name];
    if (!slot) slot = engine::Array::create();
    return slot.get();
}

}  // namespace

CCAniNode_Stub::CCAniNode_Stub(int effectNodeHandler_) : effectNodeHandler(effectNodeHandler_) {}

CCAniNode_Stub::~CCAniNode_Stub() {
    releaseScriptHandler(doneHandler);
    releaseScriptHandler(effectHandler);
    releaseScriptHandler(effectNodeHandler);
}

void CCAniNode_Stub::setDoneHandler(int handler) {
    // Setting the same handler again must not release it, because it stays stored and in use.
    if (handler != doneHandler) releaseScriptHandler(doneHandler);
    doneHandler = handler;
}

void CCAniNode_Stub::setEffectHandler(int handler) {
    if (handler != effectHandler) releaseScriptHandler(effectHandler);
    effectHandler = handler;
}

bool CCAniNode_Stub::init() {
    if (!data) return false;
    name = data->Name();
    fps = data->FPS();
    sprites = engine::Array::create();
    currNodes = engine::Array::create();
    effNodes = engine::Array::create();
    speedActions = engine::Array::create();
    for (engine::Array* list : {sprites.get(), currNodes.get(), effNodes.get()})
        list->restrictTo(isPartObject, kOnlyPartsRefusal);
    return true;
}

engine::Array* CCAniNode_Stub::subNodes(const std::string& subName) { return listFor(subNodeLists, subName); }
engine::Array* CCAniNode_Stub::subAniSpeedActions(const std::string& subName) {
    return listFor(subSpeedLists, subName);
}

// The part gets its owner's scheduler and action manager before it joins the tree. A hidden part
// is still registered and attached, so it can be found by name and shown later.
void CCAniNode_Stub::addPart(CCAniNode* owner, engine::Node* part, const AniNodeData& node, engine::Node* parent) {
    part->setScheduler(owner->getScheduler());
    part->setActionManager(owner->getActionManager());
    parts.set(node.name, part);
    if (!node.visible) part->setVisible(false);
    parent->addChild(part, node.zOrder);
}

void CCAniNode_Stub::initSprites(CCAniNode* owner, const std::vector<AniNodeData>& list, engine::Node* parent,
                                 const char* texturePath, engine::SpriteFrameCache& frameCache, int depth) {
    // Reset at the top level only, so the recursive calls for children add to the same totals.
    if (depth == 0) nodeNum = spriteNum = effNum = 0;
    if (!parent || depth > kMaxNodeDepth) return;
    if (depth == 0) sprites->reserve(list.size());  // mostly one sprite per node
    engine::Texture2D* atlas = owner->batchNode() ? owner->batchNode()->getTexture() : nullptr;
    for (const AniNodeData& node : list) {
        // Skipping a hidden variant also skips its whole subtree, since its children are reached
        // only through it.
        if (variantHidden(node.name, "eqp_", owner->eqpIndex()) || variantHidden(node.name, "wpn_", owner->wpnIndex()))
            continue;
        if (!node.children.empty()) {
            // A record with children becomes a container whatever its type says. Its empty
            // rectangle has no area to draw; it is there to give the children a common transform.
            engine::Sprite* container = engine::Sprite::createWithTexture(atlas, engine::Rect());
            if (!container) continue;
            container->setPosition(node.x, node.y);
            container->setRotation(node.rotation);
            container->setScaleX(node.scaleX);
            container->setScaleY(node.scaleY);
            ++nodeNum;
            // The children are built before the container is attached, so they are registered
            // ahead of it.
            initSprites(owner, node.children, container, texturePath, frameCache, depth + 1);
            addPart(owner, container, node, parent);
            continue;
        }
        if (node.type == 1) {
            // Set even when the sprite has no image or cannot be made: from here on, nested
            // animations and effects go to layer1 instead of layer3.
            spritesSeen = 1;
            if (!node.img || !*node.img) continue;
            CCAniSprite* sprite = CCAniSprite::createWithSpriteFrameName(node.img);
            if (!sprite) continue;
            sprite->setAnchorPoint(engine::Vec2(node.anchorX, node.anchorY));
            sprite->setPosition(node.x, node.y);
            sprite->setRotation(node.rotation);
            sprite->setRotationX(node.rotationX);
            sprite->setRotationY(node.rotationY);
            sprite->setScaleX(node.scaleX);
            sprite->setScaleY(node.scaleY);
            sprites->addObject(sprite);
            ++spriteNum;
            addPart(owner, sprite, node, parent);
        } else if (node.type == 2) {
            if (!node.img || !*node.img || gNestingDepth >= kMaxNestedAnimations) continue;
            // A dataKey of "hero" or "hero/" with img "fx" gives "hero/fx"; an empty dataKey
            // leaves "fx".
            std::string folder = dataKey;
            if (!folder.empty() && folder.back() != '/') folder += '/';
            folder += node.img;
            ++gNestingDepth;
            CCAniNode* nested = CCAniNode::create(folder, folder, 0, owner->isActionCacheValid(), false, 1, 1);
            --gNestingDepth;
            if (!nested) continue;
            nested->setAnchorPoint(engine::Vec2(node.anchorX, node.anchorY));
            nested->setPosition(node.x, node.y);
            nested->setRotation(node.rotation);
            nested->setRotationX(node.rotationX);
            nested->setRotationY(node.rotationY);
            nested->setScaleX(node.scaleX);
            nested->setScaleY(node.scaleY);
            // Done here and not through addPart(), because a nested animation hangs under one of
            // the owner's layers and not under the parent.
            nested->setScheduler(owner->getScheduler());
            nested->setActionManager(owner->getActionManager());
            parts.set(node.name, nested);
            if (!node.visible) nested->setVisible(false);
            engine::Node* layer = spritesSeen ? owner->layer1() : owner->layer3();
            if (layer) layer->addChild(nested, node.zOrder);
            effNodes->addObject(nested);
        } else {
            if (effectNodeHandler > 0) {
                if (engine::ScriptEngine* engine = engine::script::activeScriptEngine()) {
                    engine::Array* args = engine::Array::create();
                    // The script relies on this order: layer, image, name, then x, y, z order,
                    // anchor x and y, rotation, rotation x and y. The parent goes along as the
                    // target.
                    args->addObject(spritesSeen ? owner->layer1() : owner->layer3());
                    args->addObject(engine::String::create(node.img ? node.img : ""));
                    args->addObject(engine::String::create(node.name ? node.name : ""));
                    for (double v : {double(node.x), double(node.y), double(node.zOrder), double(node.anchorX),
                                     double(node.anchorY), double(node.rotation), double(node.rotationX),
                                     double(node.rotationY)})
                        args->addObject(engine::Double::create(v));
                    engine->executeWithTargetAndArgs(effectNodeHandler, parent, args);
                }
            }
            // Counts the effect record even when no handler is set to build it.
            ++effNum;
        }
    }
}

}  // namespace an
