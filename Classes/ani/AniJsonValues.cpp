#include "ani/AniJsonValues.h"

#include <cmath>
#include <cstdlib>

namespace an {

namespace {
// Out-of-range and non-finite doubles would be undefined to convert.
bool fitsInt(double d) { return std::isfinite(d) && d > -2147483649.0 && d < 2147483648.0; }
// Doubles below 2^128 - 2^103 round to a finite float (the shortest text of
// FLT_MAX reads back as a double just above it).
bool fitsFloat(double d) { return std::isfinite(d) && std::fabs(d) < std::ldexp(1.0, 128) - std::ldexp(1.0, 103); }

bool asDouble(const rapidjson::Value& value, double& out) {
    if (value.IsString()) {
        out = std::strtod(value.GetString(), nullptr);
        return true;
    }
    // Any number: integers beyond 32 bits (which the JSON writer produces
    // for large whole floats) included.
    if (value.IsNumber()) {
        out = value.GetDouble();
        return true;
    }
    return false;
}
}  // namespace

int32_t JsonToInt(const rapidjson::Value& value, int32_t fallback) {
    if (value.IsInt()) return value.GetInt();
    double d;
    if (asDouble(value, d) && fitsInt(d)) return static_cast<int32_t>(d);
    return fallback;
}

float JsonToFloat(const rapidjson::Value& value, float fallback) {
    if (value.IsInt()) return static_cast<float>(value.GetInt());
    double d;
    if (asDouble(value, d) && fitsFloat(d)) return static_cast<float>(d);
    return fallback;
}

const rapidjson::Value* JsonMember(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

int32_t JsonGetInt(const rapidjson::Value& object, const char* key, int32_t fallback) {
    const rapidjson::Value* value = JsonMember(object, key);
    return value ? JsonToInt(*value, fallback) : fallback;
}

float JsonGetFloat(const rapidjson::Value& object, const char* key, float fallback) {
    const rapidjson::Value* value = JsonMember(object, key);
    return value ? JsonToFloat(*value, fallback) : fallback;
}

const char* JsonGetString(const rapidjson::Value& object, const char* key, const char* fallback) {
    const rapidjson::Value* value = JsonMember(object, key);
    return value && value->IsString() ? value->GetString() : fallback;
}

}  // namespace an
