/*
 * Builds tagged values for handing to Lua and gives read access to their containers. Each factory
 * starts from a default Nil value, then sets the tag and fills the members that tag uses; the rest
 * keep their defaults, so a getter of the wrong type yields 0, false, null or something empty.
 */
#include "engine/script/LuaValue.h"

namespace engine {

LuaValue LuaValue::intValue(int v) {
    LuaValue value;
    value.type_ = Type::Int;
    value.int_ = v;
    return value;
}

LuaValue LuaValue::floatValue(float v) {
    LuaValue value;
    value.type_ = Type::Float;
    value.float_ = v;
    return value;
}

LuaValue LuaValue::booleanValue(bool v) {
    LuaValue value;
    value.type_ = Type::Bool;
    value.bool_ = v;
    return value;
}

LuaValue LuaValue::stringValue(const std::string& v) {
    LuaValue value;
    value.type_ = Type::String;
    value.string_ = v;
    return value;
}

LuaValue LuaValue::dictValue(const LuaValueDict& v) {
    LuaValue value;
    value.type_ = Type::Dict;
    // The container is copied once here; copies of the LuaValue then share it through the pointer,
    // and later changes to `v` don't show.
    value.dict_ = std::make_shared<const LuaValueDict>(v);
    return value;
}

LuaValue LuaValue::arrayValue(const LuaValueArray& v) {
    LuaValue value;
    value.type_ = Type::Array;
    value.array_ = std::make_shared<const LuaValueArray>(v);
    return value;
}

LuaValue LuaValue::objectValue(Ref* object, const std::string& typeName) {
    LuaValue value;
    value.type_ = Type::Object;
    // Stored as a bare pointer without retaining, so the object must outlive this value.
    value.object_ = object;
    value.string_ = typeName;
    return value;
}

const LuaValueDict& LuaValue::dictValue() const {
    // Gives values of other types a reference that stays valid after the call.
    static const LuaValueDict empty;
    return dict_ ? *dict_ : empty;
}

const LuaValueArray& LuaValue::arrayValue() const {
    static const LuaValueArray empty;
    return array_ ? *array_ : empty;
}

}  // namespace engine
