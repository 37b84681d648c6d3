#pragma once
// Draws every sprite below it (children, their sprite children, ...) from
// one texture in a single draw call. The quads are gathered in a buffer that
// all batches of a thread share: the renderer copies a command's vertices
// when it is submitted, so a batch holds none between frames (a scene of
// many small batches, one per actor, would otherwise keep one per batch).
// The capacity is the room that buffer is given up front; it grows beyond
// it when needed.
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
    // The thread's shared buffers, filled by collect.
    struct Scratch {
        std::vector<RenderVertex> vertices;
        std::vector<Color4F> additive;  // one per quad from the first with an additive colour
    };
    static Scratch& scratch();
    void collect(Node* node, const AffineTransform& parentWorld, Scratch& out);
    static void markBatch(Node* node, SpriteBatchNode* batch);

    RefPtr<Texture2D> texture_;
    RefPtr<GLProgram> program_;
    BlendFunc blend_ = BlendFunc::alphaPremultiplied();
    size_t capacity_ = kDefaultCapacity;
    size_t lastQuadCount_ = 0;
    bool warnedForeignTexture_ = false;
};

}  // namespace engine
