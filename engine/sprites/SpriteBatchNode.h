#pragma once
// Draws every sprite below it (children, their sprite children, ...) from
// one texture in a single draw call. The capacity sizes the quad buffer up
// front; the buffer grows beyond it when needed.
#include <string>
#include <vector>

#include "engine/renderer/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/renderer/gl/Texture2D.h"

namespace engine {

class GLProgram;
class Sprite;

class SpriteBatchNode : public Node {
public:
    static constexpr size_t kDefaultCapacity = 29;
    static constexpr size_t kMaxReservedQuads = 16384;

    // Autoreleased; null when the image cannot be loaded.
    static SpriteBatchNode* create(const std::string& imagePath, size_t capacity = kDefaultCapacity);
    static SpriteBatchNode* createWithTexture(Texture2D* texture, size_t capacity = kDefaultCapacity);
    bool initWithTexture(Texture2D* texture, size_t capacity);

    // Only sprites are accepted (anything else is refused and logged); a
    // sprite of another texture is accepted but left out of the drawing.
    void addChild(Node* child, int zOrder, int tag) override;
    using Node::addChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren(bool cleanup = true) override;

    void visit(Renderer& renderer, const AffineTransform& parentWorld) override;

    Texture2D* getTexture() const { return texture_.get(); }
    void setTexture(Texture2D* texture);
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    void setShaderProgram(GLProgram* program);
    GLProgram* getShaderProgram() const { return program_.get(); }
    size_t getCapacity() const { return capacity_; }
    // Quads drawn by the last visit.
    size_t getLastQuadCount() const { return lastQuadCount_; }

protected:
    SpriteBatchNode() = default;
    ~SpriteBatchNode() override;

private:
    void collect(Node* node, const AffineTransform& parentWorld);
    static void markBatch(Node* node, SpriteBatchNode* batch);

    RefPtr<Texture2D> texture_;
    RefPtr<GLProgram> program_;
    BlendFunc blend_ = BlendFunc::alphaPremultiplied();
    size_t capacity_ = kDefaultCapacity;
    std::vector<RenderVertex> vertices_;
    std::vector<Color4F> additive_;  // one per quad from the first with an additive colour
    size_t lastQuadCount_ = 0;
    bool warnedForeignTexture_ = false;
};

}  // namespace engine
