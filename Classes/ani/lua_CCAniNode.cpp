#include "ani/CCAniNode.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Values.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

using an::CCAniNode;
using engine::script::Handler;

namespace {

// Serves scripts whose resources and animation data share one folder: the same path is passed as
// both folder arguments of CCAniNode::create. The node takes the script function as a plain
// number, so only the id of the Handler goes on.
CCAniNode* createFromFolder(const std::string& folder, Handler effectNodeHandler, bool actionCacheValid,
                            bool preprocess, int eqpIndex, int wpnIndex) {
    return CCAniNode::create(folder, folder, effectNodeHandler.id, actionCacheValid, preprocess, eqpIndex, wpnIndex);
}

// The form for data kept apart from its resources. Resource folder comes first, animation folder
// second; both are plain strings, so a swap would still compile and bind.
CCAniNode* createFromTwoFolders(const std::string& resFolder, const std::string& xaniFolder,
                                Handler effectNodeHandler, bool actionCacheValid, bool preprocess, int eqpIndex,
                                int wpnIndex) {
    return CCAniNode::create(resFolder, xaniFolder, effectNodeHandler.id, actionCacheValid, preprocess, eqpIndex,
                             wpnIndex);
}

// The effects' folders as the engine's array of strings (String objects).
engine::Array* allEffectsPath(CCAniNode* node) {
    engine::Array* paths = engine::Array::create();
    for (const std::string& path : node->getAllEffectsPath()) paths->addObject(engine::String::create(path));
    return paths;
}

}  // namespace

/// CCAniNode: a node that plays a frame animation with its effects.
///   Reload: refuses a call from the node's own effect-node handler while it is being built
///     ("the node is being built").
void bindAniNode(engine::script::Module& m) {
    m.klass<CCAniNode>("CCAniNode").base<engine::Node>()
        .fn("create", &createFromFolder)      // registered first: its error is the one reported
        .fn("create", &createFromTwoFolders)  // tried first
        .fn("name", &CCAniNode::name)
        .fn("fps", &CCAniNode::fps)
        .fn("spf", &CCAniNode::spf)
        .fn("memory", &CCAniNode::memory)
        .fn("aniMemory", &CCAniNode::aniMemory)
        .fn("effMemory", &CCAniNode::effMemory)
        .fn("nodeNum", &CCAniNode::nodeNum)
        .fn("spriteNum", &CCAniNode::spriteNum)
        .fn("effNum", &CCAniNode::effNum)
        .fn("nodes", &CCAniNode::nodes)
        .fn("sprites", &CCAniNode::sprites)
        .fn("currNodes", &CCAniNode::currNodes)
        .fn("effNodes", &CCAniNode::effNodes)
        .fn("setBaseSpeed", &CCAniNode::setBaseSpeed)
        .fn("setSpeed", &CCAniNode::setSpeed)
        .fn("speed", &CCAniNode::speed)
        .fn("pause", &CCAniNode::pause)
        .fn("resume", &CCAniNode::resume)
        .fn("isPaused", &CCAniNode::isPaused)
        .fn("flipX", &CCAniNode::flipX)
        .method("setScale", [](CCAniNode* n, float scale) { n->setScale(scale); })
        .fn("isVer11", &CCAniNode::isVer11)
        .method("play", [](CCAniNode* n, const std::string& name, Handler done, Handler effect) {
            return n->play(name, done.id, effect.id);
        })
        .fn("stop", &CCAniNode::stop)
        // The node's own actions include the end call-back of its action,
        // which steps with the parts' tracks.
        .method("stopAllActions", [](CCAniNode* n) { n->stopPart(n); })
        .fn("numberOfRunningActions", &CCAniNode::ownActionCount)
        .fn("pauseSchedulerAndActions", &CCAniNode::pauseOwnActions)
        .fn("resumeSchedulerAndActions", &CCAniNode::resumeOwnActions)
        .fn("clear", &CCAniNode::clear)
        .fn("isActionExisted", &CCAniNode::isActionExisted)
        .fn("actionName", &CCAniNode::actionName)
        .fn("stopEffects", &CCAniNode::stopEffects)
        .method("getAllEffectsPath", &allEffectsPath)
        .fn("SwitchSkillEffect", &CCAniNode::SwitchSkillEffect)
        .fn("setScheduler", &CCAniNode::setScheduler)
        .fn("setActionManager", &CCAniNode::setActionManager)
        .method("Reload",
                [](CCAniNode* n, Handler effectNodeHandler, int eqpIndex, int wpnIndex)
                    -> engine::script::RefusalOr<bool> {
                    if (n->isLoading()) {
                        n->Reload(effectNodeHandler.id, eqpIndex, wpnIndex);  // releases the handler
                        return {{"the node is being built (called from its own effect-node handler)"}};
                    }
                    return {{}, n->Reload(effectNodeHandler.id, eqpIndex, wpnIndex)};
                });
}

}  // namespace varn
