// Script surface of Animation, AnimationCache (a plain singleton) and Animate.
#include "engine/sprites/Animate.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

void bindAnimation(lua_State* L) {
    Module m(L);
    m.klass<Animation>("Animation").base<Ref>()
        .fn("create", [] { return Animation::create(); })
        .fn("createWithSpriteFrames",
            [](const std::vector<SpriteFrame*>& frames, std::optional<float> delayPerUnit, std::optional<unsigned> loops) {
                return Animation::createWithSpriteFrames(frames, delayPerUnit.value_or(0), loops.value_or(1));
            })
        .method("addSpriteFrame", [](Animation* self, SpriteFrame* frame, std::optional<float> delayUnits) {
            self->addSpriteFrame(frame, delayUnits.value_or(1));
        })
        .fn("getDelayPerUnit", &Animation::getDelayPerUnit)
        .fn("setDelayPerUnit", &Animation::setDelayPerUnit)
        .fn("getTotalDelayUnits", &Animation::getTotalDelayUnits)
        .fn("getDuration", &Animation::getDuration)
        .fn("getLoops", &Animation::getLoops)
        .fn("setLoops", &Animation::setLoops)
        .fn("getRestoreOriginalFrame", &Animation::getRestoreOriginalFrame)
        .fn("setRestoreOriginalFrame", &Animation::setRestoreOriginalFrame)
        .fn("clone", &Animation::clone);
    m.klass<AnimationCache>("AnimationCache")
        .fn("getInstance", [] { return &AnimationCache::instance(); })
        .method("addAnimation", [](AnimationCache* self, Animation* animation, const std::string& name) {
            self->addAnimation(animation, name);
        })
        .fn("getAnimation", &AnimationCache::getAnimation)
        .fn("removeAnimation", &AnimationCache::removeAnimation)
        .fn("removeAllAnimations", &AnimationCache::removeAllAnimations)
        .fn("animationCount", &AnimationCache::animationCount);
    m.klass<Animate>("Animate").base<IntervalAction>()
        .fn("create", &Animate::create)
        .fn("getAnimation", &Animate::getAnimation);
}

}  // namespace engine::script
