#include "engine/script/LuaBinding.h"
#include "script/AuxiliaryTypes.h"
#include "script/luaVarn.h"

namespace varn {

/// cStr_t: a string held by the native side.
///   create: ([text = ""]).
void bindCStr(engine::script::Module& m) {
    m.klass<CStr>("cStr_t")
        .fn("create", [](std::optional<std::string> text) { return CStr::create(text.value_or("")); })
        .fn("c_str", &CStr::c_str);
}

}  // namespace varn
