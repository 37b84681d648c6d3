#pragma once
// Number and text accessors over rapidjson values, shared by the animation
// reader and the effect description reader. Numbers: a string holding a
// number is converted with strtod, a 32-bit integer is taken as is, a double
// is truncated (integers) or narrowed (floats); anything else, and any value
// the target type cannot hold, gives the caller's default.
#include <cstdint>

#include <rapidjson/document.h>

namespace an {

int32_t JsonToInt(const rapidjson::Value& value, int32_t fallback);
float JsonToFloat(const rapidjson::Value& value, float fallback);

// The member `key` of an object, or null when `object` is no object or has
// no such member.
const rapidjson::Value* JsonMember(const rapidjson::Value& object, const char* key);

// Members by key; a missing member gives the default.
int32_t JsonGetInt(const rapidjson::Value& object, const char* key, int32_t fallback);
float JsonGetFloat(const rapidjson::Value& object, const char* key, float fallback);
// The member's text when it is a string, else the default.
const char* JsonGetString(const rapidjson::Value& object, const char* key, const char* fallback);

}  // namespace an
