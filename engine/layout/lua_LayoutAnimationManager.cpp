/*
 * Makes the player of layout timelines usable from Lua, by tying script names to member functions
 * of the C++ class in one chained registration. It holds no logic or state of its own, so what a
 * script call does is decided in LayoutAnimationManager. It has to run on a Lua state before
 * scripts in that state use the class.
 */
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/scene/Node.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// LayoutAnimationManager: plays the timelines (sequences) of a node read from a layout file.
///   fromNode: nil when the node was not read with one.
void bindLayoutAnimationManager(lua_State* L) {
    // "runAnimations" is a second name for runAnimationsForSequenceNamed, so both take the same
    // arguments, and a change to that member affects both. The strings are what scripts call:
    // renaming a C++ member only needs its pointer changed here, while changing a string breaks
    // scripts that use it.
    Module(L).klass<LayoutAnimationManager>("LayoutAnimationManager").base<Ref>()
        .fn("fromNode", &LayoutAnimationManager::fromNode)
        .fn("runAnimationsForSequenceNamed", &LayoutAnimationManager::runAnimationsForSequenceNamed)
        .fn("runAnimations", &LayoutAnimationManager::runAnimationsForSequenceNamed)
        .fn("stopAnimations", &LayoutAnimationManager::stopAnimations)
        .fn("getSequenceNames", &LayoutAnimationManager::getSequenceNames)
        .fn("hasSequence", &LayoutAnimationManager::hasSequence)
        .fn("getSequenceDuration", &LayoutAnimationManager::getSequenceDuration)
        .fn("getAutoPlaySequenceName", &LayoutAnimationManager::getAutoPlaySequenceName)
        .fn("getRunningSequenceName", &LayoutAnimationManager::getRunningSequenceName)
        .fn("getLastCompletedSequenceName", &LayoutAnimationManager::getLastCompletedSequenceName)
        .fn("getElapsedTime", &LayoutAnimationManager::getElapsedTime)
        .fn("pauseAnimations", &LayoutAnimationManager::pauseAnimations)
        .fn("resumeAnimations", &LayoutAnimationManager::resumeAnimations)
        .fn("isAnimationsPaused", &LayoutAnimationManager::isAnimationsPaused)
        .fn("getRootNode", &LayoutAnimationManager::getRootNode)
        .fn("getCustomProperties", &LayoutAnimationManager::getCustomProperties)
        .fn("registerScriptHandler", &LayoutAnimationManager::registerScriptHandler)
        .fn("unregisterScriptHandler", &LayoutAnimationManager::unregisterScriptHandler);
}

}  // namespace engine::script
