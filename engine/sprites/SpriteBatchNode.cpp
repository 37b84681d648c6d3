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
    for (Node* child : getChildren()) markBatch(child, nullptr);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, size_t capacity) {
    if (!texture || !Node::init()) return false;
    setTexture(texture);
    capacity_ = capacity ? capacity : kDefaultCapacity;
    // A hint: the buffer grows as needed, so an absurd capacity reserves no more than a large batch.
    vertices_.reserve(std::min(capacity_, kMaxReservedQuads) * 4);
    return true;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    texture_ = RefPtr<Texture2D>(texture);
    blend_ = !texture || texture->hasPremultipliedAlpha() ? BlendFunc::alphaPremultiplied()
                                                          : BlendFunc::alphaNonPremultiplied();
}

void SpriteBatchNode::setShaderProgram(GLProgram* program) { program_ = RefPtr<GLProgram>(program); }

void SpriteBatchNode::markBatch(Node* node, SpriteBatchNode* batch) {
    if (auto* sprite = dynamic_cast<Sprite*>(node)) sprite->setBatchNode(batch);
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
    if (child && child->getParent() == this) markBatch(child, nullptr);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildren(bool cleanup) {
    for (Node* child : getChildren()) markBatch(child, nullptr);
    Node::removeAllChildren(cleanup);
}

void SpriteBatchNode::collect(Node* node, const AffineTransform& parentWorld) {
    if (!node->isVisible()) return;
    AffineTransform world = parentWorld.after(node->nodeToParentTransform());
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    // Painter's order as in a normal visit: negative z first, then the node.
    for (; i < children.size() && children[i]->getZOrder() < 0; ++i) collect(children[i], world);
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        if (sprite->getTexture() == texture_.get()) {
            RenderVertex quad[4];
            if (sprite->buildQuad(world, quad)) {
                // Additive colours are kept from the first sprite that has one.
                Color4F additive;
                const bool has = sprite->additiveOf(&additive);
                if (has || !additive_.empty()) additive_.resize(vertices_.size() / 4, Color4F(0, 0, 0, 0));
                if (has) additive_.push_back(additive);
                vertices_.insert(vertices_.end(), quad, quad + 4);
            }
        } else if (sprite->getTexture() && !warnedForeignTexture_) {
            warnedForeignTexture_ = true;
            log("SpriteBatchNode: a sprite with another texture is not drawn by the batch");
        }
    }
    for (; i < children.size(); ++i) collect(children[i], world);
}

void SpriteBatchNode::visit(Renderer& renderer, const AffineTransform& parentWorld) {
    if (!isVisible()) return;
    AffineTransform world = parentWorld.after(nodeToParentTransform());
    vertices_.clear();
    additive_.clear();
    sortAllChildren();
    for (Node* child : getChildren()) collect(child, world);
    lastQuadCount_ = vertices_.size() / 4;
    if (lastQuadCount_ == 0) return;
    QuadCommand command;
    command.texture = GLRenderer::handleOf(texture_.get());
    command.program = GLRenderer::handleOf(program_.get());
    command.blend = blend_;
    command.vertices = vertices_.data();
    command.quadCount = lastQuadCount_;
    if (!additive_.empty()) {
        additive_.resize(lastQuadCount_, Color4F(0, 0, 0, 0));
        command.additive = additive_.data();
    }
    renderer.submitQuads(command);
}

}  // namespace engine
