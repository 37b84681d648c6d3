// The game's global script functions whose subsystems exist so far; the
// others are registered by their own subsystems' tables.
#include "engine/actions/IntervalActions.h"
#include "engine/scene/Node.h"
#include "engine/script/LuaBinding.h"
#include "host/MillisecondClock.h"
#include "host/Singleton.h"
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

}  // namespace

void bindGameFunctions(engine::script::Module& m) {
    m.fn("ms_timer_begin", &ms_timer_begin)
        .fn("ms_timer_end", &ms_timer_end)
        .fn("millisecondNow", &millisecondNow)
        .fn("AddSearchPathToLuaEngine", &addSearchPathToLuaEngine)
        .fn("SetNodeZOrder", &setNodeZOrder)
        .fn("callNodeOnEnter", &callNodeOnEnter)
        .fn("createCCRotateTo", &createCCRotateTo);
}

}  // namespace varn
