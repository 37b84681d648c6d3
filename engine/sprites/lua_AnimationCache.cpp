/*
 * Gives Lua access to the shared animation store: a script obtains the singleton through
 * getInstance and makes its other calls on that object.
 */
#include "engine/sprites/AnimationCache.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// AnimationCache: the animations by name (a plain singleton).
void bindAnimationCache(lua_State* L) {
    Module(L).klass<AnimationCache>("AnimationCache")
        .fn("getInstance", [] { return &AnimationCache::instance(); })
        .method("addAnimation", [](AnimationCache* self, Animation* animation, const std::string& name) {
            // Scripts pass the animation first and the name second, the same order the C++ method
            // takes.
            self->addAnimation(animation, name);
        })
        .fn("getAnimation", &AnimationCache::getAnimation)
        .fn("removeAnimation", &AnimationCache::removeAnimation)
        .fn("removeAllAnimations", &AnimationCache::removeAllAnimations)
        .fn("animationCount", &AnimationCache::animationCount);
}

}  // namespace engine::script
