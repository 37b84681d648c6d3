#pragma once
// Node loaders: one per node class of the layout files. A loader makes the
// node (the node-creation hook) and sets its properties, one handler per
// property kind. A handler returns false when its class has no property of
// that name and kind; the reader then reports the property. Subclasses
// handle their own names and pass every other one to their base loader.
//
// The reader resolves values before the handlers see them: positions and
// sizes in percent of the parent, scaled floats and scales times the
// reader's resolution scale, sprite frames, textures, sub-files and
// callbacks looked up.
#include <functional>
#include <map>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/renderer/Renderer.h"

namespace engine {

class LayoutReader;
class Node;
class SpriteFrame;
class Texture2D;

// A callback of a layout file bound to its target; `sender` is the node
// whose property or timeline fired it.
using LayoutCallback = std::function<void(Node* sender)>;

class NodeLoader : public Ref {
public:
    // The loader of plain nodes.
    static NodeLoader* create();

    // The node-creation hook: a new autoreleased node (null on failure).
    virtual Node* createNode(Node* parent, LayoutReader* reader);

    virtual bool onHandlePropTypeInteger(Node* node, Node* parent, const std::string& name, int value, LayoutReader* reader);
    virtual bool onHandlePropTypeIntegerLabeled(Node* node, Node* parent, const std::string& name, int value,
                                                LayoutReader* reader);
    virtual bool onHandlePropTypeFloat(Node* node, Node* parent, const std::string& name, float value, LayoutReader* reader);
    virtual bool onHandlePropTypeFloatScale(Node* node, Node* parent, const std::string& name, float value,
                                            LayoutReader* reader);
    virtual bool onHandlePropTypeCheck(Node* node, Node* parent, const std::string& name, bool value, LayoutReader* reader);
    virtual bool onHandlePropTypePoint(Node* node, Node* parent, const std::string& name, Vec2 value, LayoutReader* reader);
    virtual bool onHandlePropTypePosition(Node* node, Node* parent, const std::string& name, Vec2 value,
                                          LayoutReader* reader);
    virtual bool onHandlePropTypeSize(Node* node, Node* parent, const std::string& name, Size value, LayoutReader* reader);
    virtual bool onHandlePropTypeScale(Node* node, Node* parent, const std::string& name, Vec2 value, LayoutReader* reader);
    virtual bool onHandlePropTypeDegrees(Node* node, Node* parent, const std::string& name, float value,
                                         LayoutReader* reader);
    virtual bool onHandlePropTypeColor3(Node* node, Node* parent, const std::string& name, Color3B value,
                                        LayoutReader* reader);
    virtual bool onHandlePropTypeOpacity(Node* node, Node* parent, const std::string& name, unsigned char value,
                                         LayoutReader* reader);
    virtual bool onHandlePropTypeBlendFunc(Node* node, Node* parent, const std::string& name, BlendFunc value,
                                           LayoutReader* reader);
    virtual bool onHandlePropTypeSpriteFrame(Node* node, Node* parent, const std::string& name, SpriteFrame* value,
                                             LayoutReader* reader);
    virtual bool onHandlePropTypeTexture(Node* node, Node* parent, const std::string& name, Texture2D* value,
                                         LayoutReader* reader);
    virtual bool onHandlePropTypeString(Node* node, Node* parent, const std::string& name, const std::string& value,
                                        LayoutReader* reader);
    virtual bool onHandlePropTypeFont(Node* node, Node* parent, const std::string& name, const std::string& value,
                                      LayoutReader* reader);
    // `value` is the root of the sub-file, already read.
    virtual bool onHandlePropTypeLayoutFile(Node* node, Node* parent, const std::string& name, Node* value,
                                            LayoutReader* reader);
    virtual bool onHandlePropTypeCallback(Node* node, Node* parent, const std::string& name, const LayoutCallback& value,
                                          LayoutReader* reader);

protected:
    NodeLoader() = default;
};

// Layers: the node's properties and "touchEnabled".
class LayerLoader : public NodeLoader {
public:
    static LayerLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool onHandlePropTypeCheck(Node* node, Node* parent, const std::string& name, bool value, LayoutReader* reader) override;

protected:
    LayerLoader() = default;
};

// Sprites: "displayFrame", "texture", "flipX", "flipY", "blendFunc".
class SpriteLoader : public NodeLoader {
public:
    static SpriteLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool onHandlePropTypeSpriteFrame(Node* node, Node* parent, const std::string& name, SpriteFrame* value,
                                     LayoutReader* reader) override;
    bool onHandlePropTypeTexture(Node* node, Node* parent, const std::string& name, Texture2D* value,
                                 LayoutReader* reader) override;
    bool onHandlePropTypeCheck(Node* node, Node* parent, const std::string& name, bool value, LayoutReader* reader) override;
    bool onHandlePropTypeBlendFunc(Node* node, Node* parent, const std::string& name, BlendFunc value,
                                   LayoutReader* reader) override;

protected:
    SpriteLoader() = default;
};

// Scroll views: "contentSize" is the view size; "container" (a sub-file),
// "direction", "clipsToBounds", "bounces".
class ScrollViewLoader : public LayerLoader {
public:
    static ScrollViewLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool onHandlePropTypeSize(Node* node, Node* parent, const std::string& name, Size value, LayoutReader* reader) override;
    bool onHandlePropTypeLayoutFile(Node* node, Node* parent, const std::string& name, Node* value,
                                    LayoutReader* reader) override;
    bool onHandlePropTypeIntegerLabeled(Node* node, Node* parent, const std::string& name, int value,
                                        LayoutReader* reader) override;
    bool onHandlePropTypeCheck(Node* node, Node* parent, const std::string& name, bool value, LayoutReader* reader) override;

protected:
    ScrollViewLoader() = default;
};

// A node that shows another layout file: "file" (a sub-file) becomes its child.
class LayoutFileLoader : public NodeLoader {
public:
    static LayoutFileLoader* create();
    bool onHandlePropTypeLayoutFile(Node* node, Node* parent, const std::string& name, Node* value,
                                    LayoutReader* reader) override;

protected:
    LayoutFileLoader() = default;
};

// Loaders by the class name that layout files use.
class NodeLoaderLibrary : public Ref {
public:
    // An empty library / one with the engine's loaders ("Node", "Layer",
    // "Sprite", "ScrollView", "LayoutFile" and those added by
    // addDefaultLoaderHook).
    static NodeLoaderLibrary* create();
    static NodeLoaderLibrary* newDefaultNodeLoaderLibrary();
    // The process-wide library that new readers use by default.
    static NodeLoaderLibrary* sharedNodeLoaderLibrary();
    static void purgeSharedNodeLoaderLibrary();

    // Engine parts built elsewhere (labels, buttons) add their loaders to
    // every default library through a hook.
    using DefaultLoaders = void (*)(NodeLoaderLibrary* library);
    static void addDefaultLoaderHook(DefaultLoaders hook);

    void registerDefaultNodeLoaders();
    // Replaces what was registered under the name (the library retains the loader).
    void registerNodeLoader(const std::string& className, NodeLoader* loader);
    void unregisterNodeLoader(const std::string& className);
    NodeLoader* getNodeLoader(const std::string& className) const;
    void purge();
    std::vector<std::string> classNames() const;

    // The class name that layout files use for the engine's scroll view.
    static constexpr const char* kScrollViewClassName = "ScrollView";

private:
    NodeLoaderLibrary() = default;
    std::map<std::string, RefPtr<NodeLoader>> loaders_;
};

}  // namespace engine
