/*
 * Turns layout text into a node tree with its timelines attached. A read clears the previous
 * results, parses the text, builds nodes depth first through the library's loaders, gives the root
 * an animation manager and starts the autoplay sequence last. A sub-file met as a property takes
 * the same path recursively, with its own ids and manager but the shared owner, error list and
 * file stack. Problems are recorded and the affected part is left out, so a read can return a node
 * and still have errors.
 */
#include "engine/layout/LayoutReader.h"

#include <algorithm>
#include <limits>
#include <map>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutValue.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Node.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/renderer/gl/Texture2D.h"
#include "engine/textures/TextureCache.h"

namespace engine {

namespace {
// A number of the file as a whole value of T: saturated at T's range (NaN
// gives 0), so that no out-of-range value reaches a conversion.
template <class T>
T saturated(float f) {
    using Lim = std::numeric_limits<T>;
    // NaN is the one value unequal to itself; it would fail both range tests below and reach the
    // cast, which is undefined for it.
    if (!(f == f)) return T(0);
    if (f <= static_cast<float>(Lim::lowest())) return Lim::lowest();
    // The int maximum rounds up to 2147483648 as a float, so the test must include equality: that
    // value itself does not fit an int. For unsigned char, 300 gives 255, -5 gives 0 and 127.9 is
    // cut to 127.
    if (f >= static_cast<float>(Lim::max())) return Lim::max();
    return static_cast<T>(f);
}
}  // namespace

// Sub-files inside sub-files deeper than this are not read.
constexpr size_t kMaxSubFileDepth = 16;

// State of one file while it is built. Each file has its own, so an id in a sub-file neither
// clashes with the same id outside nor can be reached by the outer file's tracks.
struct LayoutReader::Frame {
    std::string file;
    // Set as soon as the first node exists, because properties and assignments further down may
    // target the root.
    Node* root = nullptr;
    std::map<std::string, Node*> ids;
    // Collected during the build and handed over once the manager has its root.
    std::vector<std::pair<Node*, RefPtr<Dictionary>>> customs;
};

LayoutReader* LayoutReader::create(NodeLoaderLibrary* library, LayoutMemberAssigner* assigner,
                                   LayoutSelectorResolver* resolver) {
    auto* reader = new LayoutReader();
    reader->library_ = RefPtr<NodeLoaderLibrary>(library ? library : NodeLoaderLibrary::sharedNodeLoaderLibrary());
    reader->assigner_ = assigner;
    reader->resolver_ = resolver;
    reader->outletNodes_ = RefPtr<Array>(Array::create());
    reader->callbackNodes_ = RefPtr<Array>(Array::create());
    // The caller gets an autoreleased reader and must retain it to keep it beyond the current
    // pool.
    reader->autorelease();
    return reader;
}

LayoutReader::~LayoutReader() = default;

const std::string& LayoutReader::currentFile() const {
    // A static string, so that a reference can be returned even when no file is being read.
    static const std::string none;
    return fileStack_.empty() ? none : fileStack_.back();
}

void LayoutReader::reportError(int line, const std::string& message) {
    std::string text = currentFile();
    if (line > 0) text += ":" + std::to_string(line);
    text += ": " + message;
    log("[layout] %s", text.c_str());
    errors_.push_back(std::move(text));
}

Node* LayoutReader::readNodeGraphFromFile(const std::string& file, Ref* owner) {
    return readNodeGraphFromFile(file, owner, Director::getInstance()->getWinSize());
}

// Both public ways to read start here. The name and node lists are filled in step during a read,
// so they are cleared together; a caller must take what it needs from them before reading again
// with the same reader.
void LayoutReader::beginRead(Ref* owner) {
    errors_.clear();
    outletNames_.clear();
    callbackNames_.clear();
    outletNodes_->removeAllObjects();
    callbackNodes_->removeAllObjects();
    nodesBuilt_ = 0;
    owner_ = owner;
}

Node* LayoutReader::readNodeGraphFromFile(const std::string& file, Ref* owner, const Size& parentSize) {
    beginRead(owner);
    Node* root = readFile(file, parentSize, true);
    // The owner is dropped after the read, so callbacks and members are resolved against it only
    // while nodes are being built.
    owner_ = nullptr;
    return root;
}

Node* LayoutReader::readNodeGraphFromString(const std::string& text, const std::string& name, Ref* owner,
                                            const Size& parentSize) {
    beginRead(owner);
    // The given name stands in for a path: errors carry it and relative sub-files are first looked
    // up beside it.
    fileStack_.push_back(name);
    Node* root = readText(text, name, parentSize, true);
    fileStack_.pop_back();
    owner_ = nullptr;
    return root;
}

Node* LayoutReader::readFile(const std::string& file, const Size& parentSize, bool top) {
    FileUtils& files = FileUtils::instance();
    // Sub-files are looked up beside the file that names them first.
    std::string path;
    if (!fileStack_.empty() && !files.isAbsolutePath(file)) {
        const std::string beside = FileUtils::fullPathFromRelativeFile(file, fileStack_.back());
        if (files.isFileExist(beside)) path = beside;
    }
    if (path.empty()) path = files.fullPathForFilename(file);

    // Resolved paths are compared, since the same file may be named in different ways. If a names
    // b and b names a, the stack holds a and b when a turns up again, and the message shows "a ->
    // b -> a".
    if (std::find(fileStack_.begin(), fileStack_.end(), path) != fileStack_.end()) {
        std::string chain;
        for (const std::string& f : fileStack_) chain += f + " -> ";
        reportError(0, "a cycle of sub-files: " + chain + path + " (not read again)");
        return nullptr;
    }
    // The top file takes a stack entry too: with a limit of 16 it can have 15 levels of sub-files
    // below it, and the next one finds 16 entries and is refused.
    if (fileStack_.size() >= kMaxSubFileDepth) {
        reportError(0, "sub-files nested deeper than " + std::to_string(kMaxSubFileDepth) + ": '" + file + "' not read");
        return nullptr;
    }
    size_t size = 0;
    unsigned char* data = files.getFileData(path, "rb", &size);
    if (!data) {
        reportError(0, "cannot read the layout file '" + file + "'");
        return nullptr;
    }
    // Copied with its explicit size, so the text may contain zero bytes; the buffer belongs to
    // this method and is freed right after.
    std::string text(reinterpret_cast<const char*>(data), size);
    delete[] data;
    // Pushed only around the parse and build, so the early returns above leave the stack balanced.
    fileStack_.push_back(path);
    Node* root = readText(text, path, parentSize, top);
    fileStack_.pop_back();
    return root;
}

// Parses and builds one file, top or sub-file. Bad lines are reported but do not stop it; only a
// missing root node or a root that cannot be built gives null.
Node* LayoutReader::readText(const std::string& text, const std::string& file, const Size& parentSize, bool top) {
    std::vector<layout::Diagnostic> diagnostics;
    layout::Document doc = layout::parseDocument(text, &diagnostics);
    for (const auto& d : diagnostics) reportError(d.line, d.message);
    if (!doc.root) return nullptr;

    Frame frame;
    frame.file = file;
    RefPtr<LayoutAnimationManager> manager(LayoutAnimationManager::create());
    Node* root = buildNode(*doc.root, nullptr, parentSize, frame);
    if (!root) return nullptr;
    // The root's user object keeps the manager from here on, so it outlives the local reference.
    // Custom values and timelines follow because both refer to nodes of the finished tree.
    manager->setRootNode(root);
    for (auto& custom : frame.customs) manager->setCustomProperties(custom.first, custom.second.get());
    frame.root = root;
    // Timelines need the manager in place (their callbacks may name the root).
    RefPtr<LayoutAnimationManager> outer = animationManager_;
    // buildSequences takes its target from this member. It is set after the nodes are built, since
    // a sub-file read during the build sets and restores the same member.
    animationManager_ = manager;
    buildSequences(doc, frame);
    // A sub-file gives the member back to the file around it; the top file leaves its own manager
    // there after the read.
    if (!top) animationManager_ = outer;
    const std::string autoplay = manager->getAutoPlaySequenceName();
    // Comes last because a key at time 0 fires on start, so a callback can run before the read
    // returns. In a sub-file that is before its root is handed to the outer node.
    if (!autoplay.empty()) manager->runAnimationsForSequenceNamed(autoplay);
    return root;
}

// Builds a node and its subtree: create, apply properties, build children, assign members, then
// notify. A null result makes the caller skip this subtree while its siblings are still built.
Node* LayoutReader::buildNode(const layout::NodeDecl& decl, Node* parent, const Size& parentSize, Frame& frame) {
    // Held for the whole node: script code that runs inside the read (an
    // owner's metamethods) may replace or drop the library's loader.
    const RefPtr<NodeLoader> loader(library_->getNodeLoader(decl.className));
    if (!loader) {
        reportError(decl.line, "unknown class '" + decl.className + "' (node and its children left out)");
        return nullptr;
    }
    Node* node = loader->createNode(parent, this);
    if (!node) {
        reportError(decl.line, "the loader of '" + decl.className + "' made no node");
        return nullptr;
    }
    // Keeps the node alive through the handlers and script code that run below, whatever they do
    // with it.
    RefPtr<Node> keep(node);
    ++nodesBuilt_;
    if (!frame.root) frame.root = node;
    if (!decl.id.empty()) {
        // The first node with an id keeps it, so tracks go to that one.
        if (frame.ids.count(decl.id)) reportError(decl.line, "the id '" + decl.id + "' is used twice");
        else frame.ids[decl.id] = node;
    }
    for (const layout::PropDecl& prop : decl.props) applyProperty(loader.get(), node, parent, parentSize, prop, decl.className, frame);

    if (!decl.customs.empty()) {
        RefPtr<Dictionary> values(Dictionary::create());
        for (const layout::CustomDecl& c : decl.customs) {
            const layout::PropValue& v = c.value;
            // Whole numbers arrive as floats and are therefore saturated; a kind other than the
            // three tested is stored as a string.
            LayoutValue* value = v.kind == layout::PropKind::Integer ? LayoutValue::createInt(saturated<int>(v.numbers[0]))
                                 : v.kind == layout::PropKind::Float ? LayoutValue::createFloat(v.numbers[0])
                                 : v.kind == layout::PropKind::Check ? LayoutValue::createBool(v.check)
                                                                     : LayoutValue::createString(v.text[0]);
            values->setObject(value, c.name);
        }
        frame.customs.emplace_back(node, values);
    }

    // Read after the node's own properties, which may set its size. Children measure their
    // percentages against this copy, so a child that resizes its parent does not shift the base
    // for its siblings.
    const Size childParentSize = node->getContentSize();
    for (const auto& child : decl.children) {
        // The child is complete, with its own subtree, before it is attached here.
        if (Node* c = buildNode(*child, node, childParentSize, frame)) node->addChild(c);
    }

    // Runs after the children are attached, so the receiver sees a full subtree, though this node
    // has not yet been added to its own parent.
    for (const layout::AssignDecl& assign : decl.assigns) {
        if (assign.target == layout::CallbackTarget::Owner) {
            outletNames_.push_back(assign.name);
            // Added even when nobody takes the assignment, so that names and nodes stay paired by
            // index.
            outletNodes_->addObject(node);
            // For the owner, an explicit assigner goes before the owner's own interface. For the
            // root below, the order is the other way round: the root's own interface goes first.
            if (assigner_) assigner_->onAssignMember(owner_, assign.name, node);
            else if (auto* target = dynamic_cast<LayoutMemberAssigner*>(owner_)) target->onAssignMember(owner_, assign.name, node);
        } else if (auto* root = dynamic_cast<LayoutMemberAssigner*>(frame.root)) {
            root->onAssignMember(frame.root, assign.name, node);
        } else if (assigner_) {
            assigner_->onAssignMember(frame.root, assign.name, node);
        }
    }
    // Children have been notified by now, so loading is reported from the leaves up. The file's
    // timelines do not exist yet at this point.
    if (auto* listener = dynamic_cast<LayoutNodeLoadedListener*>(node)) listener->onNodeLoaded(node, loader.get());
    return node;  // autoreleased by its loader
}

// Asks the explicit resolver first and then the target object itself. An empty result means that
// neither knows the name; outside checking mode that is reported here, so callers need not report
// it again.
LayoutCallback LayoutReader::resolveCallback(layout::CallbackTarget target, const std::string& name, Node* root, int line) {
    Ref* object = target == layout::CallbackTarget::Owner ? owner_ : root;
    LayoutCallback fn;
    if (resolver_) fn = resolver_->onResolveCallback(object, name);
    if (!fn) {
        if (auto* r = dynamic_cast<LayoutSelectorResolver*>(object)) fn = r->onResolveCallback(object, name);
    }
    // Recorded even if unresolved. Each caller must add exactly one node to the callback node list
    // for an owner callback, or the two lists lose step.
    if (target == layout::CallbackTarget::Owner) callbackNames_.push_back(name);
    if (!fn && !checkOnly_) {
        reportError(line, std::string("the callback '") + name + "' names nothing on the " +
                              (target == layout::CallbackTarget::Owner ? "owner" : "root"));
    }
    return fn;
}

// Finds a frame by name, loading the named sheet first. Without a sheet the name is tried in the
// frame cache and then as an image file: a 64 by 32 image becomes a frame with the rectangle 0, 0,
// 64, 32. Null has already been reported.
SpriteFrame* LayoutReader::resolveFrame(const std::string& sheet, const std::string& name, int line) {
    SpriteFrameCache& cache = SpriteFrameCache::instance();
    if (!sheet.empty()) {
        if (!cache.addSpriteFramesWithFile(sheet)) {
            reportError(line, "cannot read the sprite sheet '" + sheet + "'");
            return nullptr;
        }
    }
    if (SpriteFrame* frame = cache.getSpriteFrameByName(name)) return frame;
    if (sheet.empty()) {
        // A plain image as a whole-texture frame.
        if (Texture2D* texture = TextureCache::instance().addImage(name)) {
            const Size s = texture->contentSize();
            return SpriteFrame::createWithTexture(texture, Rect(0, 0, s.width, s.height));
        }
    }
    reportError(line, "no sprite frame '" + name + "'" + (sheet.empty() ? "" : " in '" + sheet + "'"));
    return nullptr;
}


// Converts one parsed value and passes it to the loader's handler for its kind. A handler
// returning false means the class lacks that property, which is reported at the end; cases that
// fail earlier report their own reason and return, avoiding a second, misleading message.
void LayoutReader::applyProperty(NodeLoader* loader, Node* node, Node* parent, const Size& parentSize,
                                 const layout::PropDecl& prop, const std::string& className, Frame& frame) {
    using layout::PropKind;
    using layout::Unit;
    const layout::PropValue& v = prop.value;
    const std::string& n = prop.name;
    const float* x = v.numbers;
    currentLine_ = prop.line;
    // Only values marked as scaled are multiplied: with a resolution scale of 2, a scaled 10
    // becomes 20 and an absolute 10 stays 10.
    auto scaled = [&](float f) { return v.unit == Unit::Scaled ? f * resolutionScale_ : f; };
    bool handled = false;
    switch (v.kind) {
        case PropKind::Integer: handled = loader->onHandlePropTypeInteger(node, parent, n, saturated<int>(x[0]), this); break;
        case PropKind::IntegerLabeled:
            handled = loader->onHandlePropTypeIntegerLabeled(node, parent, n, saturated<int>(x[0]), this);
            break;
        case PropKind::Float: handled = loader->onHandlePropTypeFloat(node, parent, n, x[0], this); break;
        case PropKind::FloatScale: handled = loader->onHandlePropTypeFloatScale(node, parent, n, scaled(x[0]), this); break;
        case PropKind::Check: handled = loader->onHandlePropTypeCheck(node, parent, n, v.check, this); break;
        case PropKind::Point: handled = loader->onHandlePropTypePoint(node, parent, n, Vec2(x[0], x[1]), this); break;
        case PropKind::Position: {
            Vec2 p(x[0], x[1]);
            // Percentages refer to the parent's size, or for a root to the size passed to the
            // read: 50 and 25 in a 200 by 100 parent give the point 100, 25.
            if (v.unit == Unit::Percent) p = Vec2(x[0] / 100 * parentSize.width, x[1] / 100 * parentSize.height);
            handled = loader->onHandlePropTypePosition(node, parent, n, p, this);
            break;
        }
        case PropKind::Size: {
            Size s(x[0], x[1]);
            if (v.unit == Unit::Percent) s = Size(x[0] / 100 * parentSize.width, x[1] / 100 * parentSize.height);
            handled = loader->onHandlePropTypeSize(node, parent, n, s, this);
            break;
        }
        case PropKind::Scale:
            handled = loader->onHandlePropTypeScale(node, parent, n, Vec2(scaled(x[0]), scaled(x[1])), this);
            break;
        case PropKind::Degrees: handled = loader->onHandlePropTypeDegrees(node, parent, n, x[0], this); break;
        case PropKind::Color:
            handled = loader->onHandlePropTypeColor3(
                node, parent, n, Color3B(saturated<unsigned char>(x[0]), saturated<unsigned char>(x[1]), saturated<unsigned char>(x[2])), this);
            break;
        case PropKind::Opacity: handled = loader->onHandlePropTypeOpacity(node, parent, n, saturated<unsigned char>(x[0]), this); break;
        case PropKind::Blend:
            handled = loader->onHandlePropTypeBlendFunc(node, parent, n, BlendFunc{saturated<unsigned>(x[0]), saturated<unsigned>(x[1])}, this);
            break;
        case PropKind::SpriteFrame: {
            SpriteFrame* frameValue = resolveFrame(v.text[0], v.text[1], prop.line);
            if (!frameValue) return;
            handled = loader->onHandlePropTypeSpriteFrame(node, parent, n, frameValue, this);
            break;
        }
        case PropKind::Texture: {
            Texture2D* texture = v.text[0].empty() ? nullptr : TextureCache::instance().addImage(v.text[0]);
            if (!texture) {
                reportError(prop.line, "cannot read the texture '" + v.text[0] + "'");
                return;
            }
            handled = loader->onHandlePropTypeTexture(node, parent, n, texture, this);
            break;
        }
        case PropKind::String: handled = loader->onHandlePropTypeString(node, parent, n, v.text[0], this); break;
        case PropKind::Font: handled = loader->onHandlePropTypeFont(node, parent, n, v.text[0], this); break;
        case PropKind::LayoutFile: {
            // The sub-file's root measures against this node's size as it is now, so only size
            // properties placed before this one count.
            Node* sub = readFile(v.text[0], node->getContentSize(), false);
            currentLine_ = prop.line;  // the sub-file's own lines were set meanwhile
            if (!sub) {
                reportError(prop.line, "property '" + n + "': the sub-file '" + v.text[0] + "' gave no node");
                return;
            }
            handled = loader->onHandlePropTypeLayoutFile(node, parent, n, sub, this);
            break;
        }
        case PropKind::Callback: {
            LayoutCallback fn = resolveCallback(v.target, v.text[0], frame.root, prop.line);
            // Pairs with the name that resolveCallback has just recorded, hence before the test
            // for an unresolved callback.
            if (v.target == layout::CallbackTarget::Owner) callbackNodes_->addObject(node);
            if (!fn) {
                // Checking only: the property must still exist on the class.
                if (checkOnly_) handled = loader->onHandlePropTypeCallback(node, parent, n, [](Node*) {}, this);
                else return;
            } else {
                handled = loader->onHandlePropTypeCallback(node, parent, n, fn, this);
            }
            break;
        }
    }
    if (!handled) {
        reportError(prop.line, "class '" + className + "' has no " + layout::kindName(v.kind) + " property '" + n + "'");
    }
}

// Resolves the file's timelines to nodes, frames and callbacks. It needs the complete id table and
// the manager set by readText, so it runs after the whole tree is built.
void LayoutReader::buildSequences(const layout::Document& doc, Frame& frame) {
    LayoutAnimationManager* manager = animationManager_.get();
    for (const layout::SequenceDecl& decl : doc.sequences) {
        LayoutSequence seq;
        seq.name = decl.name;
        seq.duration = decl.duration;
        seq.autoplay = decl.autoplay;
        seq.next = decl.next;
        for (const layout::TrackDecl& t : decl.tracks) {
            auto it = frame.ids.find(t.nodeId);
            if (it == frame.ids.end()) {
                reportError(t.line, "the track names the node '" + t.nodeId + "', which has no such id");
                // Only this track is dropped; the rest of the sequence is still used.
                continue;
            }
            LayoutSequence::Track track;
            track.node = it->second;
            // The root keeps the manager, so a reference back to the root would form a cycle and
            // neither would be freed.
            if (track.node != frame.root) track.hold = RefPtr<Node>(track.node);
            track.property = t.property;
            track.keys = t.keys;
            if (t.property == layout::TrackProperty::Frame) {
                // A frame that cannot be found still adds a null entry, which keeps frames and
                // keys matched by index.
                for (const layout::Keyframe& k : t.keys) track.frames.emplace_back(resolveFrame(k.sheet, k.frame, k.line));
            }
            seq.tracks.push_back(std::move(track));
        }
        for (const layout::CallbackKey& k : decl.callbacks) {
            LayoutCallback fn = resolveCallback(k.target, k.name, frame.root, k.line);
            // A timeline callback has no node of its own, so the file's root fills its place in
            // the paired list.
            if (k.target == layout::CallbackTarget::Owner) callbackNodes_->addObject(frame.root);
            if (fn) seq.callbacks.push_back({k.time, k.name, nullptr, fn});
        }
        seq.sounds = decl.sounds;
        manager->addSequence(std::move(seq));
    }
    // Checked in a second pass because a sequence may chain to one declared later. A missing
    // target is only reported; the sequence itself stays.
    for (const layout::SequenceDecl& decl : doc.sequences) {
        if (!decl.next.empty() && !manager->hasSequence(decl.next)) {
            reportError(decl.line, "the sequence '" + decl.name + "' chains to '" + decl.next + "', which does not exist");
        }
    }
}

}  // namespace engine
