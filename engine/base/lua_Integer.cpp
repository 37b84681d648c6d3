// Script surface of the boxed values that fill argument lists and
// containers (Integer, Float, Double, Bool, String).
#include "engine/base/Values.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {
template <class T>
void bindBoxed(Module& m, const char* name) {
    using Box = Boxed<T>;
    m.klass<Box>(name).template base<Ref>()
        .fn("create", [](T value) { return Box::create(value); })
        .fn("getValue", &Box::getValue);
}
}  // namespace

void bindBoxedValues(lua_State* L) {
    Module m(L);
    bindBoxed<int>(m, "Integer");
    bindBoxed<float>(m, "Float");
    bindBoxed<double>(m, "Double");
    bindBoxed<bool>(m, "Bool");
    bindBoxed<std::string>(m, "String");
}

}  // namespace engine::script
