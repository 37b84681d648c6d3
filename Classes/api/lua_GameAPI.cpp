#include "api/gameAPI/GameAPI.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// GameAPI: the script HTTP service.
///   Get: the GameAPIServer of the moment.
void bindGameAPI(engine::script::Module& m) { m.klass<GameAPI>("GameAPI").fn("Get", &GameAPI::Get); }

}  // namespace varn
