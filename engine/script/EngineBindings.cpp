#include "engine/script/EngineBindings.h"

namespace engine {

void registerEngineBindings(lua_State* L) {
    script::bindRef(L);
    script::bindPoint(L);
    script::bindSize(L);
    script::bindRect(L);
    script::bindColors(L);
    script::bindBoxedValues(L);
    script::bindArray(L);
    script::bindDictionary(L);
    script::bindFileUtils(L);
    script::bindUserDefaults(L);
    script::bindNotificationCenter(L);
    script::bindAffineTransform(L);
    script::bindNode(L);
    script::bindScene(L);
    script::bindLayer(L);
    script::bindScheduler(L);
    script::bindActionManager(L);
    script::bindActionBases(L);
    script::bindIntervalActions(L);
    script::bindInstantActions(L);
    script::bindCompositeActions(L);
    script::bindColorActions(L);
    script::bindSpeed(L);
    script::bindDirector(L);
    script::bindGLProgram(L);
    script::bindTexture(L);
    script::bindSpriteFrame(L);
    script::bindSprite(L);
    script::bindSpriteBatchNode(L);
    script::bindAnimation(L);
    script::bindRenderTexture(L);
    script::bindScrollView(L);
    script::bindLabels(L);
    script::bindDrawNodes(L);
    script::bindControls(L);
    script::bindProfiler(L);
}

}  // namespace engine
