#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/platform/TextInput.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/actions/ActionManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Director: runs the scenes and the frame loop (a plain singleton: its methods act on
/// the current director).
///   endToLua: asks the director to end ("end" is a Lua keyword).
///   getRenderStats: {drawCalls, commands, batches, culled} of the last finished frame.
///   injectTouch: (phase, id, location in world coordinates) for scripted drags, phase
///     "began", "moved", "ended" or "cancelled"; false for an unknown phase or when
///     no scene runs.
///   injectText: text for the field that has the keyboard, as the platform delivers it
///     (a line feed in a single-line field is the return key); nothing happens when
///     no field has it.
void bindDirector(lua_State* L) {
    Module(L).klass<Director>("Director")
        .instance(&Director::getInstance)
        .fn("getInstance", &Director::getInstance)
        .method("runWithScene", [](Director* self, Scene* scene) { if (scene) self->runWithScene(scene); })
        .method("replaceScene", [](Director* self, Scene* scene) { if (scene) self->replaceScene(scene); })
        .method("pushScene", [](Director* self, Scene* scene) { if (scene) self->pushScene(scene); })
        .fn("popScene", &Director::popScene)
        .fn("getRunningScene", &Director::getRunningScene)
        .fn("sceneStackDepth", &Director::sceneStackDepth)
        .method("endToLua", [](Director* self) { self->end(); })
        .fn("pause", &Director::pause)
        .fn("resume", &Director::resume)
        .fn("isPaused", &Director::isPaused)
        .fn("setFixedDeltaTime", &Director::setFixedDeltaTime)
        .fn("getFixedDeltaTime", &Director::getFixedDeltaTime)
        .fn("setFixDeltaTime", &Director::setFixedDeltaTime)
        .fn("setAnimationInterval", &Director::setAnimationInterval)
        .fn("getAnimationInterval", &Director::getAnimationInterval)
        .fn("stopAnimation", &Director::stopAnimation)
        .fn("startAnimation", &Director::startAnimation)
        .fn("isAnimating", &Director::isAnimating)
        .fn("getDeltaTime", &Director::getDeltaTime)
        .method("getTotalFrames", [](Director* self) { return static_cast<double>(self->getTotalFrames()); })
        .fn("getScheduler", &Director::getScheduler)
        .fn("setScheduler", &Director::setScheduler)
        .fn("getActionManager", &Director::getActionManager)
        .fn("setActionManager", &Director::setActionManager)
        .fn("setDisplayStats", &Director::setDisplayStats)
        .fn("isDisplayStats", &Director::isDisplayStats)
        .fn("getDrawCalls", &Director::getDrawCalls)
        .method("getRenderStats", [](Director* self) {
            const RenderStats& stats = self->getRenderStats();
            return std::map<std::string, double>{{"drawCalls", stats.drawCalls},
                                                 {"commands", stats.commands},
                                                 {"batches", stats.batches},
                                                 {"culled", stats.culled}};
        })
        .fn("setBatchingEnabled", &Director::setBatchingEnabled)
        .fn("isBatchingEnabled", &Director::isBatchingEnabled)
        .fn("setCullingEnabled", &Director::setCullingEnabled)
        .fn("isCullingEnabled", &Director::isCullingEnabled)
        .fn("getWinSize", &Director::getWinSize)
        .fn("getVisibleSize", &Director::getVisibleSize)
        .fn("getVisibleOrigin", &Director::getVisibleOrigin)
        .method("injectTouch", [](Director* self, const std::string& phase, int id, const Vec2& location) {
            TouchDispatcher& touches = self->getTouchDispatcher();
            if (phase == "began") {
                if (!self->getRunningScene()) return false;
                touches.touchBegan(self->getRunningScene(), id, location);
            } else if (phase == "moved") {
                touches.touchMoved(id, location);
            } else if (phase == "ended") {
                touches.touchEnded(id, location);
            } else if (phase == "cancelled") {
                touches.touchCancelled(id, location);
            } else {
                return false;
            }
            return true;
        })
        .method("injectText", [](Director*, const std::string& text) {
            textinput::insertText(text.data(), text.size());
        });
}

}  // namespace engine::script
