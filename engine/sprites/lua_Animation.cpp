/*
 * Registers the Animation class with a Lua state, with Ref as its base, so that scripts can build
 * and adjust animations. Plain accessors are bound directly, while calls with optional arguments
 * go through lambdas that fill in the defaults, because a C++ function pointer does not carry
 * default arguments.
 */
#include "engine/sprites/Animation.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Animation: a list of sprite frames with their delays.
///   createWithSpriteFrames: (frames [, delay per unit = 0 [, loops = 1]]).
///   addSpriteFrame: (frame [, delay units = 1]).
void bindAnimation(lua_State* L) {
    Module(L).klass<Animation>("Animation").base<Ref>()
        .fn("create", [] { return Animation::create(); })
        .fn("createWithSpriteFrames",
            [](const std::vector<SpriteFrame*>& frames, std::optional<float> delayPerUnit, std::optional<unsigned> loops) {
                // A script passing only frames and 0.1 gets a delay of 0.1 per unit and 1 loop.
                return Animation::createWithSpriteFrames(frames, delayPerUnit.value_or(0), loops.value_or(1));
            })
        .method("addSpriteFrame", [](Animation* self, SpriteFrame* frame, std::optional<float> delayUnits) {
            // An explicit 0 is passed on as 0; only an omitted argument becomes 1.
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
}

}  // namespace engine::script
