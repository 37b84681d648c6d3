#include <string>
#include <utility>

#include "engine/actions/IntervalActions.h"
#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/scene/Node.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/script/LuaBinding.h"
#include "shared/MillisecondClock.h"
#include "shared/Singleton.h"
#include "script/LuaSystem.h"
#include "script/luaVarn.h"

namespace varn {
namespace {

void addSearchPathToLuaEngine(const char* path) { Singleton<LuaSystem>::Instance()->addSearchPath(path); }

void setNodeZOrder(engine::Ref* object, int z) {
    if (auto* node = dynamic_cast<engine::Node*>(object)) node->setZOrder(z);
}

void callNodeOnEnter(engine::Node* node) {
    if (node) node->onEnter();
}

engine::RotateTo* createCCRotateTo(float duration, float angleX, float angleY) {
    return engine::RotateTo::create(duration, angleX, angleY);
}

// A sprite of the cached sprite frame of that name, else of the image file.
engine::Sprite* loadTextureFromFile(const std::string& name) {
    if (engine::SpriteFrame* frame = engine::SpriteFrameCache::instance().getSpriteFrameByName(name))
        return engine::Sprite::createWithSpriteFrame(frame);
    return engine::Sprite::create(name);
}

// The target shows what the source shows: texture, texture rectangle and
// rotation; and becomes visible.
void replaceSpriteTexture(engine::Sprite* target, engine::Sprite* source) {
    if (!target || !source || !source->getTexture()) return;
    target->setTexture(source->getTexture());
    target->setTextureRect(source->getTextureRect());
    target->setTextureRect(source->getTextureRect(), source->isTextureRectRotated(), source->getContentSize());
    target->setRotation(source->getRotation());
    target->setVisible(true);
}

// Only sprites carry a program; an unknown key gives the sprite its own
// program back.
void setSpriteShaderProgram(engine::Node* node, const std::string& key) {
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node))
        sprite->setShaderProgram(engine::GLProgramCache::instance().programForKey(key));
}

// Local notifications and the advertising id do not exist on this platform:
// the calls are accepted and answer with what they were given.
std::string amazonGetIdfa() { return std::string(); }
std::pair<std::string, std::string> amazonRegisterLocalNotification(const std::string& tag, double,
                                                                    const std::string& text) {
    return {tag, text};
}
std::string amazonUnregisterLocalNotificationByTag(const std::string& tag) { return tag; }
void amazonUnregisterAllLocalNotification() {}
void amazonSetIconBadgeNum(double) {}

}  // namespace

/// GameFunctions: the game's global functions whose subsystems exist so far; the others are
/// registered by their own subsystems' tables.
void bindGameFunctions(engine::script::Module& m) {
    m.fn("ms_timer_begin", &ms_timer_begin)
        .fn("ms_timer_end", &ms_timer_end)
        .fn("millisecondNow", &millisecondNow)
        .fn("AddSearchPathToLuaEngine", &addSearchPathToLuaEngine)
        .fn("SetNodeZOrder", &setNodeZOrder)
        .fn("callNodeOnEnter", &callNodeOnEnter)
        .fn("createCCRotateTo", &createCCRotateTo)
        .fn("LoadTextureFromFile", &loadTextureFromFile)
        .fn("ReplaceSpriteTexture", &replaceSpriteTexture)
        .fn("SetSpriteShaderProgram", &setSpriteShaderProgram)
        .fn("amazon_get_idfa", &amazonGetIdfa)
        .fn("amazon_register_everyday_local_notification", &amazonRegisterLocalNotification)
        .fn("amazon_register_once_local_notification", &amazonRegisterLocalNotification)
        .fn("amazon_unregister_local_notification_by_tag", &amazonUnregisterLocalNotificationByTag)
        .fn("amazon_unregister_all_local_notification", &amazonUnregisterAllLocalNotification)
        .fn("amazon_set_icon_badge_num", &amazonSetIconBadgeNum);
}

}  // namespace varn
