#include "engine/sprites/SpriteFrameCache.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// SpriteFrameCache: the sprite frames by name, loaded from atlas plists (a plain singleton).
///   addSpriteFramesWithFile: (plist [, texture path]); false when the plist does not load.
///   addSpriteFrame: a nil frame is ignored.
void bindSpriteFrameCache(lua_State* L) {
    Module(L).klass<SpriteFrameCache>("SpriteFrameCache")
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
