// Script surface of Director (a plain singleton). "end" is a Lua keyword,
// so the end request is bound as endToLua. getRenderStats answers a table
// {drawCalls, commands, batches, culled} of the last finished frame.
#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/actions/ActionManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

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
        .fn("getVisibleOrigin", &Director::getVisibleOrigin);
}

}  // namespace engine::script
