#pragma once
// The boxed values that fill argument lists and containers share one script
// surface: create(value) and getValue().
#include "engine/base/Values.h"
#include "engine/script/LuaBinding.h"

namespace engine::script {

template <class T>
void bindBoxed(lua_State* L, const char* name, const char* file = __builtin_FILE()) {
    using Box = Boxed<T>;
    Module(L).klass<Box>(name, file).template base<Ref>()
        .fn("create", [](T value) { return Box::create(value); })
        .fn("getValue", &Box::getValue);
}

}  // namespace engine::script
