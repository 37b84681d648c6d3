#include "shared/NodeHelpers.h"
#include "engine/actions/Action.h"
#include "engine/base/Values.h"
#include "engine/scene/Node.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// NodeHelpers: global functions that help with node trees.
void bindNodeHelpers(engine::script::Module& m) {
    m.fn("CheckObjectType", &CheckObjectType)
        .fn("GetClassType", &GetClassType)
        .fn("SetShaderProgramByVertFragFile", &SetShaderProgramByVertFragFile)
        .fn("SetShaderToSpriteArray", &SetShaderToSpriteArray)
        .fn("SetNodeOpacity", &SetNodeOpacity)
        .fn("AllSpriteChildrenRunAction", &AllSpriteChildrenRunAction)
        .fn("AllSpriteChildrenStopAction", &AllSpriteChildrenStopAction)
        .fn("AllSpritesSetColor", &AllSpritesSetColor);
}

}  // namespace varn
