#pragma once
// A textured quad: a rectangle of a texture (or a sprite frame, possibly
// rotated in its atlas), flipped on either axis, tinted by the node's
// displayed colour and opacity and offset by its additive colour. Each
// sprite submits one quad; the GL renderer merges consecutive quads of one
// texture, program and blend function into one draw call, so sprites of one
// atlas batch whatever their parent. Inside a SpriteBatchNode a sprite does
// not draw itself: the batch submits all its sprites as one command.
#include <string>

#include "engine/renderer/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/renderer/gl/Texture2D.h"

namespace engine {

class GLProgram;
class SpriteBatchNode;

class Sprite : public Node {
public:
    // All autoreleased, null on failure.
    static Sprite* create();  // no texture: draws nothing until given one
    static Sprite* create(const std::string& imagePath);
    static Sprite* create(const std::string& imagePath, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& name);

    bool init() override;
    // The one initialisation every other path ends in. A null texture is
    // allowed (an empty sprite).
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    bool initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }
    bool initWithTexture(Texture2D* texture);
    bool initWithFile(const std::string& imagePath);
    bool initWithSpriteFrame(SpriteFrame* frame);

    // --- texture and frame -------------------------------------------------
    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_.get(); }
    // The rect in the texture (points). `untrimmedSize` becomes the content size.
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    void setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rectRotated_; }
    const Vec2& getOffsetPosition() const { return offsetPosition_; }

    void setSpriteFrame(SpriteFrame* frame);
    void setDisplayFrame(SpriteFrame* frame) { setSpriteFrame(frame); }
    // A new frame describing what the sprite shows now (autoreleased).
    SpriteFrame* getSpriteFrame() const;
    SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    bool isFrameDisplayed(SpriteFrame* frame) const;

    // --- flips -------------------------------------------------------------------
    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }
    void setFlipX(bool flipped) { setFlippedX(flipped); }
    void setFlipY(bool flipped) { setFlippedY(flipped); }
    bool isFlipX() const { return flippedX_; }
    bool isFlipY() const { return flippedY_; }

    // --- blending and program -------------------------------------------------
    // Marks the blend function as chosen by the user: later texture changes
    // keep it (otherwise a texture picks premultiplied or straight alpha).
    void setBlendFunc(const BlendFunc& blend);
    const BlendFunc& getBlendFunc() const { return blend_; }
    bool isBlendFuncSetByUser() const { return blendSetByUser_; }
    // The sprite holds a reference; null returns to the sprite program.
    void setShaderProgram(GLProgram* program);
    GLProgram* getShaderProgram() const { return program_.get(); }

    // --- drawing -----------------------------------------------------------------
    void draw(Renderer& renderer, const AffineTransform& world) override;
    // The sprite's four corners in world space with its current colour, in
    // the renderer's quad order. False when there is nothing to draw.
    bool buildQuad(const AffineTransform& world, RenderVertex out[4]) const;
    // The additive colour as the renderer takes it (-1 … 1 of full scale);
    // false, leaving `out` alone, when it is zero.
    bool additiveOf(Color4F* out) const;

    // The batch node drawing this sprite (null when it draws itself). The
    // batch never visits its sprites, so they do not draw twice.
    SpriteBatchNode* getBatchNode() const { return batchNode_; }
    void setBatchNode(SpriteBatchNode* batch) { batchNode_ = batch; }

    // Point inside the sprite's content rectangle (world coordinates).
    bool isContainsPoint(const Vec2& worldPoint) const;

protected:
    Sprite();
    ~Sprite() override;
    // new + init + autorelease, or null (the object is freed) when init fails.
    template <class F>
    static Sprite* build(F init);
    void updateBlendFromTexture();
    void updateOffsetPosition();

    // The flags side by side: between the wider fields each took a word.
    RefPtr<Texture2D> texture_;
    Rect rect_;
    Vec2 unflippedOffsetInPixels_;  // frame offset as in the atlas
    Vec2 offsetPosition_;           // bottom-left of the drawn rect inside the content
    BlendFunc blend_ = BlendFunc::alphaPremultiplied();
    bool rectRotated_ = false;
    bool flippedX_ = false, flippedY_ = false;
    bool blendSetByUser_ = false;
    RefPtr<GLProgram> program_;
    SpriteBatchNode* batchNode_ = nullptr;  // not retained: the batch is an ancestor
};

}  // namespace engine
