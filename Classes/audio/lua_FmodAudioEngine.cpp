/*
 * Exposes the audio engine to Lua by registering one class whose entries forward to
 * FmodAudioEngine. bindAudio is a second way in, which takes the Lua state from a binding module
 * and runs the same registration. No audio state is kept here: scripts act on the engine object
 * that sharedEngine returns, and playEffect hands them the id that stopEffect, pauseEffect and
 * resumeEffect take.
 */
#include "audio/lua_FmodAudioEngine.h"

#include <optional>

#include "audio/FmodAudioEngine.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

/// FmodAudioEngine: music and sound effects; scripts call FmodAudioEngine:sharedEngine() and
/// the methods of the object it returns. Effect ids travel as numbers.
void bindFmodAudioEngine(lua_State* L) {
    using E = FmodAudioEngine;
    // A pointer to a member function carries no default arguments, so the methods with an optional
    // flag are bound through lambdas: std::optional lets a script leave the flag out, and
    // value_or(false) repeats the default from the header. playEffect with just a path therefore
    // passes loop as false. A default changed in the header has to be changed here too.
    engine::script::Module(L).klass<E>("FmodAudioEngine")
        .fn("sharedEngine", &E::sharedEngine)
        .fn("preloadBackgroundMusic", &E::preloadBackgroundMusic)
        .method("playBackgroundMusic",
                [](E* e, const char* path, std::optional<bool> loop) { e->playBackgroundMusic(path, loop.value_or(false)); })
        .method("stopBackgroundMusic", [](E* e, std::optional<bool> release) { e->stopBackgroundMusic(release.value_or(false)); })
        .fn("pauseBackgroundMusic", &E::pauseBackgroundMusic)
        .fn("resumeBackgroundMusic", &E::resumeBackgroundMusic)
        .fn("rewindBackgroundMusic", &E::rewindBackgroundMusic)
        .fn("willPlayBackgroundMusic", &E::willPlayBackgroundMusic)
        .fn("isBackgroundMusicPlaying", &E::isBackgroundMusicPlaying)
        .fn("getBackgroundMusicVolume", &E::getBackgroundMusicVolume)
        .fn("setBackgroundMusicVolume", &E::setBackgroundMusicVolume)
        .fn("getEffectsVolume", &E::getEffectsVolume)
        .fn("setEffectsVolume", &E::setEffectsVolume)
        .fn("getMusicSpeed", &E::getMusicSpeed)
        .fn("setMusicSpeed", &E::setMusicSpeed)
        .fn("getEffectSpeed", &E::getEffectSpeed)
        .fn("setEffectSpeed", &E::setEffectSpeed)
        .method("playEffect",
                [](E* e, const char* path, std::optional<bool> loop) { return e->playEffect(path, loop.value_or(false)); })
        .fn("preloadEffect", &E::preloadEffect)
        .fn("unloadEffect", &E::unloadEffect)
        .fn("stopEffect", &E::stopEffect)
        .fn("pauseEffect", &E::pauseEffect)
        .fn("resumeEffect", &E::resumeEffect)
        .fn("stopAllEffects", &E::stopAllEffects)
        .fn("pauseAllEffects", &E::pauseAllEffects)
        .fn("resumeAllEffects", &E::resumeAllEffects);
}

namespace varn {
// The binding module's table for the audio engine.
void bindAudio(engine::script::Module& m) { bindFmodAudioEngine(m.state()); }
}  // namespace varn
