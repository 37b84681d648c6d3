#pragma once
// Script values that native code builds and hands to Lua in one push: a
// scalar, an object, a string-keyed dictionary or a list of values.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Ref;
class LuaValue;
using LuaValueDict = std::map<std::string, LuaValue>;
using LuaValueArray = std::vector<LuaValue>;

class LuaValue {
public:
    enum class Type { Nil, Int, Float, Bool, String, Dict, Array, Object };

    LuaValue() = default;
    static LuaValue intValue(int v);
    static LuaValue floatValue(float v);
    static LuaValue booleanValue(bool v);
    static LuaValue stringValue(const std::string& v);
    static LuaValue dictValue(const LuaValueDict& v);
    static LuaValue arrayValue(const LuaValueArray& v);
    // `typeName` is the script class the object is pushed as.
    static LuaValue objectValue(Ref* object, const std::string& typeName);

    Type type() const { return type_; }
    int intValue() const { return int_; }
    float floatValue() const { return float_; }
    bool booleanValue() const { return bool_; }
    const std::string& stringValue() const { return string_; }  // also the object's type name
    const LuaValueDict& dictValue() const;
    const LuaValueArray& arrayValue() const;
    Ref* objectValue() const { return object_; }

private:
    Type type_ = Type::Nil;
    int int_ = 0;
    float float_ = 0;
    bool bool_ = false;
    std::string string_;
    std::shared_ptr<const LuaValueDict> dict_;
    std::shared_ptr<const LuaValueArray> array_;
    Ref* object_ = nullptr;
};

}  // namespace engine
