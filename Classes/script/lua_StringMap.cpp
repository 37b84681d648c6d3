#include "engine/script/LuaBinding.h"
#include "script/AuxiliaryTypes.h"
#include "script/luaVarn.h"

namespace varn {

/// map<string,string>: strings by string key.
void bindStringMap(engine::script::Module& m) {
    m.klass<StringMap>("map<string,string>")
        .fn("create", [] { return StringMap::create(); })
        .fn("set", &StringMap::set)
        .fn("get", &StringMap::get)
        .fn("has", &StringMap::has)
        .fn("size", &StringMap::size)
        .fn("clear", &StringMap::clear);
}

}  // namespace varn
