#pragma once
// A parameter of a plug-in function call: nothing, a number, a flag, a text
// or a string-to-string map.
#include <map>
#include <string>

namespace anysdk::framework {

class PluginParam {
public:
    enum ParamType {
        kParamTypeNull = 0,
        kParamTypeInt,
        kParamTypeFloat,
        kParamTypeBool,
        kParamTypeString,
        kParamTypeStringMap,
    };

    PluginParam() = default;
    explicit PluginParam(int value) : type_(kParamTypeInt), int_(value) {}
    explicit PluginParam(float value) : type_(kParamTypeFloat), float_(value) {}
    explicit PluginParam(bool value) : type_(kParamTypeBool), bool_(value) {}
    explicit PluginParam(const char* value) : type_(kParamTypeString), string_(value ? value : "") {}
    explicit PluginParam(std::map<std::string, std::string> value)
        : type_(kParamTypeStringMap), map_(std::move(value)) {}

    ParamType getCurrentType() const { return type_; }
    int getIntValue() const { return int_; }
    float getFloatValue() const { return float_; }
    bool getBoolValue() const { return bool_; }
    const std::string& getStringValue() const { return string_; }
    const std::map<std::string, std::string>& getStrMapValue() const { return map_; }

    // A readable form for logs: "", "3", "true", "text", "{a=1, b=2}".
    std::string describe() const;

private:
    ParamType type_ = kParamTypeNull;
    int int_ = 0;
    float float_ = 0;
    bool bool_ = false;
    std::string string_;
    std::map<std::string, std::string> map_;
};

}  // namespace anysdk::framework
