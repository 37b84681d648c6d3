#include "engine/layout/LayoutValue.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// LayoutValue: a typed value of a layout file (int, float, bool, byte, string or array).
///   getType: one of the k*Value constants.
void bindLayoutValue(lua_State* L) {
    Module(L).klass<LayoutValue>("LayoutValue").base<Ref>()
        .fn("createInt", &LayoutValue::createInt)
        .fn("createFloat", &LayoutValue::createFloat)
        .fn("createBool", &LayoutValue::createBool)
        .fn("createString", &LayoutValue::createString)
        .method("getType", [](LayoutValue* self) { return static_cast<int>(self->getType()); })
        .fn("getIntValue", &LayoutValue::getIntValue)
        .fn("getFloatValue", &LayoutValue::getFloatValue)
        .fn("getBoolValue", &LayoutValue::getBoolValue)
        .method("getByteValue", [](LayoutValue* self) { return static_cast<int>(self->getByteValue()); })
        .fn("getStringValue", &LayoutValue::getStringValue)
        .fn("getArrayValue", &LayoutValue::getArrayValue)
        .constant("kIntValue", 0)
        .constant("kFloatValue", 1)
        .constant("kBoolValue", 2)
        .constant("kUnsignedCharValue", 3)
        .constant("kStringValue", 4)
        .constant("kArrayValue", 5);
}

}  // namespace engine::script
