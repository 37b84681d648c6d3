/*
 * Describes sprites to Lua. Methods whose C++ form suits a script are bound directly, while
 * lambdas stand in where an argument may be nil or left out, where a C++ overload has to be picked
 * by hand, or where a value needs another shape, such as blend factors. A script starts with one
 * of the creating functions and calls the rest on the sprite it got.
 */
#include "engine/renderer/gl/GLProgram.h"
#include "engine/sprites/Sprite.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/renderer/gl/lua_RenderArgs.h"

namespace engine::script {

/// Sprite: a node that shows a texture, or a rectangle of one.
///   create: () or (image path [, rect]); nil when the image does not load.
///   createWithTexture, createWithSpriteFrame: nil for a nil texture or frame.
///   setSpriteFrame, setDisplayFrame: a nil frame is ignored.
///   setBlendFunc: (source, destination): GL blend factors, others are argument errors.
void bindSprite(lua_State* L) {
    // Forms that share a name differ in argument count: create takes none, one or two, and
    // setTextureRect takes one or three.
    Module(L).klass<Sprite>("Sprite").base<Node>()
        .fn("create", [] { return Sprite::create(); })
        .fn("create", [](const std::string& path) { return Sprite::create(path); })
        .fn("create", [](const std::string& path, const Rect& rect) { return Sprite::create(path, rect); })
        .fn("createWithTexture", [](Texture2D* texture, std::optional<Rect> rect, std::optional<bool> rotated) {
            // The cast gives this return the same type as the one below; the lambda declares no
            // return type, so its returns must agree, and a bare nullptr would not compile.
            if (!texture) return static_cast<Sprite*>(nullptr);
            // Without a rect, the one-argument overload is used and rotated is not looked at. With
            // a rect, a missing rotated counts as false.
            return rect ? Sprite::createWithTexture(texture, *rect, rotated.value_or(false))
                        : Sprite::createWithTexture(texture);
        })
        .fn("createWithSpriteFrame", [](SpriteFrame* frame) { return frame ? Sprite::createWithSpriteFrame(frame) : nullptr; })
        .fn("createWithSpriteFrameName", &Sprite::createWithSpriteFrameName)
        .fn("setTexture", &Sprite::setTexture)
        .fn("getTexture", &Sprite::getTexture)
        .fn("getShaderProgram", &Sprite::getShaderProgram)
        .method("setTextureRect", [](Sprite* self, const Rect& rect) { self->setTextureRect(rect); })
        .method("setTextureRect", [](Sprite* self, const Rect& rect, bool rotated, const Size& untrimmed) {
            self->setTextureRect(rect, rotated, untrimmed);
        })
        .fn("getTextureRect", &Sprite::getTextureRect)
        .fn("isTextureRectRotated", &Sprite::isTextureRectRotated)
        .fn("getOffsetPosition", &Sprite::getOffsetPosition)
        .method("setSpriteFrame", [](Sprite* self, SpriteFrame* frame) { if (frame) self->setSpriteFrame(frame); })
        .method("setDisplayFrame", [](Sprite* self, SpriteFrame* frame) { if (frame) self->setDisplayFrame(frame); })
        .fn("getSpriteFrame", &Sprite::getSpriteFrame)
        .fn("displayFrame", &Sprite::displayFrame)
        .fn("isFrameDisplayed", &Sprite::isFrameDisplayed)
        .fn("setFlippedX", &Sprite::setFlippedX)
        .fn("setFlippedY", &Sprite::setFlippedY)
        .fn("isFlippedX", &Sprite::isFlippedX)
        .fn("isFlippedY", &Sprite::isFlippedY)
        .fn("setFlipX", &Sprite::setFlipX)
        .fn("setFlipY", &Sprite::setFlipY)
        .fn("isFlipX", &Sprite::isFlipX)
        .fn("isFlipY", &Sprite::isFlipY)
        .method("setBlendFunc", [](Sprite* self, BlendFactor src, BlendFactor dst) {
            // BlendFunc is filled by position, source first; both factors have the same type, so
            // swapping them would still compile.
            self->setBlendFunc(BlendFunc{src.value, dst.value});
        })
        .method("getBlendFunc", [](Sprite* self) {
            // Plain numbers, in the same source, destination order that setBlendFunc takes.
            return std::pair<unsigned, unsigned>(self->getBlendFunc().src, self->getBlendFunc().dst);
        })
        .fn("setShaderProgram", &Sprite::setShaderProgram)
        .fn("getShaderProgram", &Sprite::getShaderProgram)
        .fn("isContainsPoint", &Sprite::isContainsPoint);
}

}  // namespace engine::script
