/*
 * Gathers the quads of a whole sprite subtree and submits them as one command. visit walks the
 * tree through collect, which works out each world transform and asks the sprites for their quads
 * instead of visiting them. Texture, program and blend function come from the batch, so those set
 * on a single sprite have no effect here. Adding and removing children keeps each sprite's pointer
 * back to its batch in step.
 */
#include "engine/sprites/SpriteBatchNode.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/renderer/gl/GLProgram.h"
#include "engine/renderer/gl/GLRenderer.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"

namespace engine {

SpriteBatchNode* SpriteBatchNode::create(const std::string& imagePath, size_t capacity) {
    Texture2D* texture = TextureCache::instance().addImage(imagePath);
    return texture ? createWithTexture(texture, capacity) : nullptr;
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, size_t capacity) {
    auto* batch = new SpriteBatchNode();
    if (!batch->initWithTexture(texture, capacity)) {
        batch->release();
        return nullptr;
    }
    batch->autorelease();
    return batch;
}

SpriteBatchNode::~SpriteBatchNode() {
    // A sprite retained elsewhere can outlive the batch, and its pointer to the batch is not a
    // reference, so it is cleared here while the children still exist.
    for (Node* child : getChildren()) markBatch(child, nullptr);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, size_t capacity) {
    if (!texture || !Node::init()) return false;
    setTexture(texture);
    // Zero asks for the default capacity.
    capacity_ = capacity ? capacity : kDefaultCapacity;
    return true;
}

// Collecting never visits another node (and so never another batch), so one
// pair of buffers per thread serves every batch in turn.
SpriteBatchNode::Scratch& SpriteBatchNode::scratch() {
    static thread_local Scratch buffers;
    return buffers;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    texture_ = RefPtr<Texture2D>(texture);
    // Unlike in Sprite, each call chooses the blend function anew, so a custom one has to be set
    // after the texture.
    blend_ = !texture || texture->hasPremultipliedAlpha() ? BlendFunc::alphaPremultiplied()
                                                          : BlendFunc::alphaNonPremultiplied();
}

void SpriteBatchNode::setShaderProgram(GLProgram* program) { program_ = RefPtr<GLProgram>(program); }

void SpriteBatchNode::markBatch(Node* node, SpriteBatchNode* batch) {
    if (auto* sprite = dynamic_cast<Sprite*>(node)) sprite->setBatchNode(batch);
    // Marks the subtree as it stands at this moment. collect does not look at the mark; it goes by
    // the tree.
    for (Node* child : node->getChildren()) markBatch(child, batch);
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
    if (!child) return;
    if (!dynamic_cast<Sprite*>(child)) {
        log("SpriteBatchNode: only sprites can be added to a batch node");
        return;
    }
    Node::addChild(child, zOrder, tag);
    markBatch(child, this);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    // Unmarking comes first because the removal may free the child. The parent test keeps a node
    // that belongs elsewhere from losing its mark.
    if (child && child->getParent() == this) markBatch(child, nullptr);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildren(bool cleanup) {
    for (Node* child : getChildren()) markBatch(child, nullptr);
    Node::removeAllChildren(cleanup);
}

void SpriteBatchNode::collect(Node* node, const AffineTransform& parentWorld, Scratch& out) {
    // A hidden node hides its whole subtree, as nothing below it is collected.
    if (!node->isVisible()) return;
    AffineTransform world = parentWorld.after(node->nodeToParentTransform());
    // The split below relies on sorted children: with z orders -1, 0 and 2 the first loop takes
    // -1, then the node itself is added, then 0 and 2 follow.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    // Painter's order as in a normal visit: negative z first, then the node.
    for (; i < children.size() && children[i]->getZOrder() < 0; ++i) collect(children[i], world, out);
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        // One command carries one texture, so a sprite with another is skipped, but its children
        // are still collected.
        if (sprite->getTexture() == texture_.get()) {
            RenderVertex quad[4];
            if (sprite->buildQuad(world, quad)) {
                // Additive colours are kept from the first sprite that has one.
                Color4F additive;
                const bool has = sprite->additiveOf(&additive);
                // Runs before the vertices are added, so the size divided by 4 is this quad's
                // index. If the third sprite is the first with an additive colour, 8 / 4 = 2 zero
                // entries are filled in and its own lands at index 2. Later sprites without one
                // are padded by the next call or at the end of visit.
                if (has || !out.additive.empty()) out.additive.resize(out.vertices.size() / 4, Color4F(0, 0, 0, 0));
                if (has) out.additive.push_back(additive);
                out.vertices.insert(out.vertices.end(), quad, quad + 4);
            }
        } else if (sprite->getTexture() && !warnedForeignTexture_) {
            warnedForeignTexture_ = true;
            log("SpriteBatchNode: a sprite with another texture is not drawn by the batch");
        }
    }
    for (; i < children.size(); ++i) collect(children[i], world, out);
}

void SpriteBatchNode::visit(Renderer& renderer, const AffineTransform& parentWorld) {
    if (!isVisible()) return;
    AffineTransform world = parentWorld.after(nodeToParentTransform());
    Scratch& out = scratch();
    out.vertices.clear();
    out.additive.clear();
    // A hint: the buffer grows as needed, so an absurd capacity reserves no more than a large batch.
    out.vertices.reserve(std::min(capacity_, kMaxReservedQuads) * 4);
    sortAllChildren();
    for (Node* child : getChildren()) collect(child, world, out);
    // Set before the early return, so an empty batch reports 0; a hidden batch returns sooner and
    // keeps its previous count.
    lastQuadCount_ = out.vertices.size() / 4;
    if (lastQuadCount_ == 0) return;
    QuadCommand command;
    command.texture = GLRenderer::handleOf(texture_.get());
    command.program = GLRenderer::handleOf(program_.get());
    command.blend = blend_;
    command.vertices = out.vertices.data();
    command.quadCount = lastQuadCount_;
    if (!out.additive.empty()) {
        // Fills in the entries for trailing sprites without an additive colour, since the command
        // needs one per quad.
        out.additive.resize(lastQuadCount_, Color4F(0, 0, 0, 0));
        command.additive = out.additive.data();
    }
    // The command points into buffers that the next batch on this thread clears, so nothing may
    // hold on to these pointers after the submit.
    renderer.submitQuads(command);
}

}  // namespace engine
