/*
 * Turns the properties of a layout file into setter calls on nodes, and keeps the tables that
 * match class names with the loaders doing so. For a property the handler of its kind compares the
 * name, then sets the value or passes the property down to its base loader, where an unmatched
 * name ends as false. Loaders keep no data about the nodes they handle, so one instance serves all
 * nodes of its class. A library owns its loaders by reference count, and one shared library is
 * built on first request.
 */
#include "engine/layout/NodeLoader.h"

#include <algorithm>
#include <vector>

#include "engine/layout/LabelButtonLoaders.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/sprites/Sprite.h"
#include "engine/renderer/gl/Texture2D.h"
#include "engine/ui/ScrollView.h"

namespace engine {
namespace {

// Deducing T keeps the concrete type, so each create() can return its own class without a cast.
template <class T>
T* made(T* loader) {
    // Gives up the reference that new started with, so an object that nobody retains goes away
    // with the pool. Libraries keep their loaders by retaining them in registerNodeLoader.
    loader->autorelease();
    return loader;
}

}  // namespace

// --- plain nodes ---------------------------------------------------------------------------

NodeLoader* NodeLoader::create() { return made(new NodeLoader()); }

// LayoutFileLoader inherits this, so a sub-file hangs under a plain node that takes the usual
// properties itself.
Node* NodeLoader::createNode(Node*, LayoutReader*) { return Node::create(); }

bool NodeLoader::onHandlePropTypeInteger(Node* node, Node*, const std::string& name, int value, LayoutReader*) {
    if (name == "tag") node->setTag(value);
    else if (name == "zOrder") node->setZOrder(value);
    else return false;
    return true;
}

// A plain node has nothing of this kind, so names that ScrollViewLoader does not match end here as
// false.
bool NodeLoader::onHandlePropTypeIntegerLabeled(Node*, Node*, const std::string&, int, LayoutReader*) { return false; }

bool NodeLoader::onHandlePropTypeFloat(Node*, Node*, const std::string&, float, LayoutReader*) { return false; }

bool NodeLoader::onHandlePropTypeFloatScale(Node*, Node*, const std::string&, float, LayoutReader*) { return false; }

bool NodeLoader::onHandlePropTypeCheck(Node* node, Node*, const std::string& name, bool value, LayoutReader*) {
    if (name == "visible") node->setVisible(value);
    else if (name == "ignoreAnchorPointForPosition") node->ignoreAnchorPointForPosition(value);
    else if (name == "cascadeOpacityEnabled") node->setCascadeOpacityEnabled(value);
    else if (name == "cascadeColorEnabled") node->setCascadeColorEnabled(value);
    else return false;
    return true;
}

// Name and kind must both match: "anchorPoint" is taken as a point only, and the same name
// arriving as a position gets false from the next handler.
bool NodeLoader::onHandlePropTypePoint(Node* node, Node*, const std::string& name, Vec2 value, LayoutReader*) {
    if (name != "anchorPoint") return false;
    node->setAnchorPoint(value);
    return true;
}

bool NodeLoader::onHandlePropTypePosition(Node* node, Node*, const std::string& name, Vec2 value, LayoutReader*) {
    if (name != "position") return false;
    node->setPosition(value);
    return true;
}

bool NodeLoader::onHandlePropTypeSize(Node* node, Node*, const std::string& name, Size value, LayoutReader*) {
    if (name != "contentSize") return false;
    node->setContentSize(value);
    return true;
}

bool NodeLoader::onHandlePropTypeScale(Node* node, Node*, const std::string& name, Vec2 value, LayoutReader*) {
    if (name != "scale") return false;
    // The axes are set one by one, so a value of (2, 0.5) doubles the width and halves the height.
    node->setScaleX(value.x);
    node->setScaleY(value.y);
    return true;
}

bool NodeLoader::onHandlePropTypeDegrees(Node* node, Node*, const std::string& name, float value, LayoutReader*) {
    if (name == "rotation") node->setRotation(value);
    else if (name == "rotationX") node->setRotationX(value);
    else if (name == "rotationY") node->setRotationY(value);
    else return false;
    return true;
}

bool NodeLoader::onHandlePropTypeColor3(Node* node, Node*, const std::string& name, Color3B value, LayoutReader*) {
    if (name != "color") return false;
    node->setColor(value);
    return true;
}

bool NodeLoader::onHandlePropTypeOpacity(Node* node, Node*, const std::string& name, unsigned char value,
                                         LayoutReader*) {
    if (name != "opacity") return false;
    node->setOpacity(value);
    return true;
}

bool NodeLoader::onHandlePropTypeBlendFunc(Node*, Node*, const std::string&, BlendFunc, LayoutReader*) { return false; }

bool NodeLoader::onHandlePropTypeSpriteFrame(Node*, Node*, const std::string&, SpriteFrame*, LayoutReader*) {
    return false;
}

bool NodeLoader::onHandlePropTypeTexture(Node*, Node*, const std::string&, Texture2D*, LayoutReader*) { return false; }

// `name` is the key of the property and `value` the text for the node: key "name" with value
// "title" calls setName("title").
bool NodeLoader::onHandlePropTypeString(Node* node, Node*, const std::string& name, const std::string& value,
                                        LayoutReader*) {
    if (name != "name") return false;
    node->setName(value);
    return true;
}

bool NodeLoader::onHandlePropTypeFont(Node*, Node*, const std::string&, const std::string&, LayoutReader*) {
    return false;
}

// Nothing is attached here; a loader that accepts sub-files has to place the root in the tree
// itself, as the scroll view and sub-file loaders do.
bool NodeLoader::onHandlePropTypeLayoutFile(Node*, Node*, const std::string&, Node*, LayoutReader*) { return false; }

bool NodeLoader::onHandlePropTypeCallback(Node*, Node*, const std::string&, const LayoutCallback&, LayoutReader*) {
    return false;
}

// --- layers ------------------------------------------------------------------------------------

LayerLoader* LayerLoader::create() { return made(new LayerLoader()); }

Node* LayerLoader::createNode(Node*, LayoutReader*) { return Layer::create(); }

bool LayerLoader::onHandlePropTypeCheck(Node* node, Node* parent, const std::string& name, bool value,
                                        LayoutReader* reader) {
    if (name == "touchEnabled") {
        // A subclass may create a node that is no Layer. Then "touchEnabled" falls through to the
        // base loader, which does not know it and returns false.
        if (auto* layer = dynamic_cast<Layer*>(node)) {
            layer->setTouchEnabled(value);
            return true;
        }
    }
    return NodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

// --- sprites -----------------------------------------------------------------------------------

SpriteLoader* SpriteLoader::create() { return made(new SpriteLoader()); }

Node* SpriteLoader::createNode(Node*, LayoutReader*) { return Sprite::create(); }

bool SpriteLoader::onHandlePropTypeSpriteFrame(Node* node, Node* parent, const std::string& name, SpriteFrame* value,
                                               LayoutReader* reader) {
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (name != "displayFrame" || !sprite) return NodeLoader::onHandlePropTypeSpriteFrame(node, parent, name, value, reader);
    // A null frame leaves the sprite as it was but still returns true, since true says that the
    // class has this property, not that something changed.
    if (value) sprite->setSpriteFrame(value);
    return true;
}

bool SpriteLoader::onHandlePropTypeTexture(Node* node, Node* parent, const std::string& name, Texture2D* value,
                                           LayoutReader* reader) {
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (name != "texture" || !sprite) return NodeLoader::onHandlePropTypeTexture(node, parent, name, value, reader);
    if (value) {
        sprite->setTexture(value);
        // The rectangle is set after the texture so that the whole image shows: a 64 by 32 texture
        // gives Rect(0, 0, 64, 32). The size is read back from the sprite, with a default Size
        // when it reports no texture.
        const Size size = sprite->getTexture() ? sprite->getTexture()->contentSize() : Size();
        sprite->setTextureRect(Rect(0, 0, size.width, size.height));
    }
    return true;
}

bool SpriteLoader::onHandlePropTypeCheck(Node* node, Node* parent, const std::string& name, bool value,
                                         LayoutReader* reader) {
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        if (name == "flipX") { sprite->setFlippedX(value); return true; }
        if (name == "flipY") { sprite->setFlippedY(value); return true; }
    }
    // Reached for other names and for nodes that are no Sprite, so "visible" and the cascade flags
    // keep working on sprites.
    return NodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

bool SpriteLoader::onHandlePropTypeBlendFunc(Node* node, Node* parent, const std::string& name, BlendFunc value,
                                             LayoutReader* reader) {
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (name != "blendFunc" || !sprite) return NodeLoader::onHandlePropTypeBlendFunc(node, parent, name, value, reader);
    sprite->setBlendFunc(value);
    return true;
}

// --- scroll views ------------------------------------------------------------------------------

ScrollViewLoader* ScrollViewLoader::create() { return made(new ScrollViewLoader()); }

Node* ScrollViewLoader::createNode(Node*, LayoutReader*) { return ScrollView::create(); }

bool ScrollViewLoader::onHandlePropTypeSize(Node* node, Node* parent, const std::string& name, Size value,
                                            LayoutReader* reader) {
    auto* view = dynamic_cast<ScrollView*>(node);
    // Only "contentSize" on a real ScrollView is diverted to the view size; the base handler,
    // which would call setContentSize, is not run for it.
    if (name != "contentSize" || !view) return LayerLoader::onHandlePropTypeSize(node, parent, name, value, reader);
    view->setViewSize(value);
    return true;
}

bool ScrollViewLoader::onHandlePropTypeLayoutFile(Node* node, Node* parent, const std::string& name, Node* value,
                                                  LayoutReader* reader) {
    auto* view = dynamic_cast<ScrollView*>(node);
    if (name != "container" || !view) return LayerLoader::onHandlePropTypeLayoutFile(node, parent, name, value, reader);
    // The view itself takes the sub-file's root, so no addChild is made here. A null root keeps
    // the container the view already has.
    if (value) view->setContainer(value);
    return true;
}

bool ScrollViewLoader::onHandlePropTypeIntegerLabeled(Node* node, Node* parent, const std::string& name, int value,
                                                      LayoutReader* reader) {
    auto* view = dynamic_cast<ScrollView*>(node);
    if (name != "direction" || !view) return LayerLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
    // Guards the cast below, so setDirection gets only -1 to 2. A value of 3 returns false and
    // leaves the direction unchanged, just as an unknown property would.
    if (value < -1 || value > 2) return false;
    view->setDirection(static_cast<ScrollViewDirection>(value));
    return true;
}

bool ScrollViewLoader::onHandlePropTypeCheck(Node* node, Node* parent, const std::string& name, bool value,
                                             LayoutReader* reader) {
    if (auto* view = dynamic_cast<ScrollView*>(node)) {
        if (name == "clipsToBounds") { view->setClippingToBounds(value); return true; }
        if (name == "bounces") { view->setBounceable(value); return true; }
    }
    // Goes through LayerLoader rather than straight to NodeLoader, which keeps "touchEnabled"
    // available on scroll views.
    return LayerLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

// --- sub-files ---------------------------------------------------------------------------------

LayoutFileLoader* LayoutFileLoader::create() { return made(new LayoutFileLoader()); }

bool LayoutFileLoader::onHandlePropTypeLayoutFile(Node* node, Node* parent, const std::string& name, Node* value,
                                                  LayoutReader* reader) {
    if (name != "file") return NodeLoader::onHandlePropTypeLayoutFile(node, parent, name, value, reader);
    // The root of the sub-file becomes a child and keeps its own properties, apart from those set
    // on this node. A null root adds nothing, yet the property counts as handled.
    if (value) node->addChild(value);
    return true;
}

// --- the library -------------------------------------------------------------------------------

namespace {

// Being local to the function, the list is built on first use, so static initializers of other
// source files can add hooks in whatever order they run.
std::vector<NodeLoaderLibrary::DefaultLoaders>& defaultHooks() {
    static std::vector<NodeLoaderLibrary::DefaultLoaders> hooks;
    return hooks;
}

// Returns a reference to the pointer, so that creation and purging write the same slot.
NodeLoaderLibrary*& sharedLibrary() {
    static NodeLoaderLibrary* library = nullptr;
    return library;
}

}  // namespace

NodeLoaderLibrary* NodeLoaderLibrary::create() { return made(new NodeLoaderLibrary()); }

NodeLoaderLibrary* NodeLoaderLibrary::newDefaultNodeLoaderLibrary() {
    NodeLoaderLibrary* library = create();
    library->registerDefaultNodeLoaders();
    return library;
}

NodeLoaderLibrary* NodeLoaderLibrary::sharedNodeLoaderLibrary() {
    NodeLoaderLibrary*& shared = sharedLibrary();
    if (!shared) {
        // No autorelease here: the slot keeps the first reference until the purge. It is filled
        // before the loaders are registered, so a hook that asks for the shared library gets this
        // one instead of starting a second.
        shared = new NodeLoaderLibrary();
        shared->registerDefaultNodeLoaders();
    }
    return shared;
}

void NodeLoaderLibrary::purgeSharedNodeLoaderLibrary() {
    NodeLoaderLibrary*& shared = sharedLibrary();
    // Drops only the slot's reference; a reader that still retains the library keeps it alive. The
    // next request builds a new one from the defaults and hooks, without loaders registered by
    // hand.
    if (shared) shared->release();
    shared = nullptr;
}

// A null or repeated hook is ignored, so adding one twice runs it once per fill. Libraries filled
// earlier are not updated, so hooks belong before the first use of the shared library.
void NodeLoaderLibrary::addDefaultLoaderHook(DefaultLoaders hook) {
    auto& hooks = defaultHooks();
    if (hook && std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void NodeLoaderLibrary::registerDefaultNodeLoaders() {
    registerNodeLoader("Node", NodeLoader::create());
    registerNodeLoader("Layer", LayerLoader::create());
    registerNodeLoader("Sprite", SpriteLoader::create());
    registerNodeLoader(kScrollViewClassName, ScrollViewLoader::create());
    registerNodeLoader("LayoutFile", LayoutFileLoader::create());
    registerLabelButtonLoaders(this);
    // Hooks run last, so one that registers "Sprite" replaces the built-in loader. A hook must not
    // add a new hook from here, as growing the list would invalidate this loop.
    for (DefaultLoaders hook : defaultHooks()) hook(this);
}

void NodeLoaderLibrary::registerNodeLoader(const std::string& className, NodeLoader* loader) {
    // A null loader leaves an earlier registration in place; removing one takes
    // unregisterNodeLoader.
    if (!loader) return;
    loaders_[className] = RefPtr<NodeLoader>(loader);
}

void NodeLoaderLibrary::unregisterNodeLoader(const std::string& className) { loaders_.erase(className); }

// The pointer is borrowed: replacing, unregistering or purging the entry drops the library's
// reference to it. Unknown names give null.
NodeLoader* NodeLoaderLibrary::getNodeLoader(const std::string& className) const {
    auto it = loaders_.find(className);
    return it == loaders_.end() ? nullptr : it->second.get();
}

// Takes out the built-in loaders too; registerDefaultNodeLoaders can fill the library again.
void NodeLoaderLibrary::purge() { loaders_.clear(); }

// Names come in the sorted order of the map, not in order of registration: "Layer", "LayoutFile",
// "Node".
std::vector<std::string> NodeLoaderLibrary::classNames() const {
    std::vector<std::string> names;
    for (const auto& entry : loaders_) names.push_back(entry.first);
    return names;
}

}  // namespace engine
