// Script surface of SpriteFrame and the sprite-frame cache (a plain singleton).
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

void bindSpriteFrame(lua_State* L) {
    Module m(L);
    m.klass<SpriteFrame>("SpriteFrame").base<Ref>()
        .fn("createWithTexture", [](Texture2D* texture, const Rect& rect) {
            return texture ? SpriteFrame::createWithTexture(texture, rect) : nullptr;
        })
        .fn("getTexture", &SpriteFrame::getTexture)
        .fn("getRect", &SpriteFrame::getRect)
        .fn("setRect", &SpriteFrame::setRect)
        .fn("isRotated", &SpriteFrame::isRotated)
        .fn("getOffset", &SpriteFrame::getOffset)
        .fn("getOriginalSize", &SpriteFrame::getOriginalSize)
        .fn("clone", &SpriteFrame::clone);
    m.klass<SpriteFrameCache>("SpriteFrameCache")
        .fn("getInstance", [] { return &SpriteFrameCache::instance(); })
        .method("addSpriteFramesWithFile", [](SpriteFrameCache* self, const std::string& plist) {
            return self->addSpriteFramesWithFile(plist);
        })
        .method("addSpriteFramesWithFile", [](SpriteFrameCache* self, const std::string& plist, const std::string& tex) {
            return self->addSpriteFramesWithFile(plist, tex);
        })
        .fn("isFileLoaded", &SpriteFrameCache::isFileLoaded)
        .method("addSpriteFrame", [](SpriteFrameCache* self, SpriteFrame* frame, const std::string& name) {
            if (frame) self->addSpriteFrame(frame, name);
        })
        .fn("getSpriteFrameByName", &SpriteFrameCache::getSpriteFrameByName)
        .fn("removeSpriteFrameByName", &SpriteFrameCache::removeSpriteFrameByName)
        .fn("removeSpriteFramesFromFile", &SpriteFrameCache::removeSpriteFramesFromFile)
        .fn("removeUnusedSpriteFrames", &SpriteFrameCache::removeUnusedSpriteFrames)
        .fn("removeSpriteFrames", &SpriteFrameCache::removeSpriteFrames);
}

}  // namespace engine::script
