#pragma once
// Builds node trees from layout files (format: LayoutDocument.h) with the
// loaders of a node loader library.
//
// Every problem is logged as "[layout] FILE:LINE: reason" and kept in
// errors(); the reader never stops at one: an unknown class leaves out that
// node and its children, a property that its class does not have (or not
// of that kind), a missing image or sub-file, a callback that names nothing
// leave out that property; a cycle of sub-files is cut where it closes. The
// result is the tree as far as it is sound, or null when the file cannot be
// read, is not a layout file or its root cannot be made.
//
// Members and callbacks: "assign owner NAME" goes to the reader's member
// assigner (or the owner when it is a LayoutMemberAssigner), "assign root
// NAME" to the root node when it is one; callbacks resolve through the
// reader's selector resolver (or the owner / root when it is a
// LayoutSelectorResolver). Every owner member and callback is also listed
// for the script proxy (getOwnerOutletNames, getOwnerCallbackNames).
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/layout/LayoutDocument.h"
#include "engine/layout/NodeLoader.h"

namespace engine {

class LayoutAnimationManager;
class Node;

class LayoutMemberAssigner {
public:
    virtual ~LayoutMemberAssigner() = default;
    // True when the member was taken.
    virtual bool onAssignMember(Ref* target, const std::string& name, Node* node) = 0;
};

class LayoutSelectorResolver {
public:
    virtual ~LayoutSelectorResolver() = default;
    // An empty callback when `target` has nothing of that name.
    virtual LayoutCallback onResolveCallback(Ref* target, const std::string& name) = 0;
};

// Nodes told when their own properties and children are loaded.
class LayoutNodeLoadedListener {
public:
    virtual ~LayoutNodeLoadedListener() = default;
    virtual void onNodeLoaded(Node* node, NodeLoader* loader) = 0;
};

class LayoutReader : public Ref {
public:
    // Over `library` (the shared library when null); the assigner and
    // resolver are not retained and may be null.
    static LayoutReader* create(NodeLoaderLibrary* library = nullptr, LayoutMemberAssigner* assigner = nullptr,
                                LayoutSelectorResolver* resolver = nullptr);

    // An autoreleased root, or null. `parentSize` is what percentages of
    // the root refer to (the window size when omitted).
    Node* readNodeGraphFromFile(const std::string& file, Ref* owner = nullptr);
    Node* readNodeGraphFromFile(const std::string& file, Ref* owner, const Size& parentSize);
    // The same from text; `name` stands for the file in reports and
    // sub-files are found relative to it.
    Node* readNodeGraphFromString(const std::string& text, const std::string& name, Ref* owner, const Size& parentSize);

    // The animation manager of the last root read (null before).
    LayoutAnimationManager* getAnimationManager() const { return animationManager_.get(); }
    NodeLoaderLibrary* getNodeLoaderLibrary() const { return library_.get(); }
    Ref* getOwner() const { return owner_; }
    void setMemberAssigner(LayoutMemberAssigner* assigner) { assigner_ = assigner; }
    void setSelectorResolver(LayoutSelectorResolver* resolver) { resolver_ = resolver; }
    LayoutMemberAssigner* getMemberAssigner() const { return assigner_; }
    LayoutSelectorResolver* getSelectorResolver() const { return resolver_; }

    // Scaled floats and scales marked "scaled" are multiplied by this (1).
    void setResolutionScale(float scale) { resolutionScale_ = scale > 0 ? scale : 1; }
    float getResolutionScale() const { return resolutionScale_; }
    // Checking only (content tools): callbacks need not resolve.
    void setCheckOnly(bool check) { checkOnly_ = check; }

    // Problems of the last read, "FILE:LINE: reason" each.
    const std::vector<std::string>& errors() const { return errors_; }
    // The owner's members and callbacks of the last read, in file order.
    const std::vector<std::string>& getOwnerOutletNames() const { return outletNames_; }
    Array* getOwnerOutletNodes() const { return outletNodes_.get(); }
    const std::vector<std::string>& getOwnerCallbackNames() const { return callbackNames_; }
    Array* getOwnerCallbackNodes() const { return callbackNodes_.get(); }

    // Reports a problem of the file being read (loaders may call it).
    void reportError(int line, const std::string& message);
    const std::string& currentFile() const;

private:
    LayoutReader() = default;
    ~LayoutReader() override;

    struct Frame;
    void beginRead(Ref* owner);
    Node* readFile(const std::string& file, const Size& parentSize, bool top);
    Node* readText(const std::string& text, const std::string& file, const Size& parentSize, bool top);
    Node* buildNode(const layout::NodeDecl& decl, Node* parent, const Size& parentSize, Frame& frame);
    void applyProperty(NodeLoader* loader, Node* node, Node* parent, const Size& parentSize, const layout::PropDecl& prop,
                       const std::string& className, Frame& frame);
    LayoutCallback resolveCallback(layout::CallbackTarget target, const std::string& name, Node* root, int line);
    SpriteFrame* resolveFrame(const std::string& sheet, const std::string& name, int line);
    void buildSequences(const layout::Document& doc, Frame& frame);

    RefPtr<NodeLoaderLibrary> library_;
    LayoutMemberAssigner* assigner_ = nullptr;
    LayoutSelectorResolver* resolver_ = nullptr;
    Ref* owner_ = nullptr;  // during a read
    RefPtr<LayoutAnimationManager> animationManager_;
    float resolutionScale_ = 1;
    bool checkOnly_ = false;
    std::vector<std::string> fileStack_;  // files being read, outermost first
    std::vector<std::string> errors_;
    std::vector<std::string> outletNames_, callbackNames_;
    RefPtr<Array> outletNodes_, callbackNodes_;
    size_t nodesBuilt_ = 0;
};

}  // namespace engine
