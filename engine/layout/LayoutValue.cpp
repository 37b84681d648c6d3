/*
 * Stores typed layout values and converts between their kinds. Each factory tags the object and
 * fills one matching slot: the number kinds share a double, while strings and arrays have their
 * own members. The getters look at the tag first, so they touch the text or array only when the
 * value holds one. Text and numbers then pass through two helpers that turn unusable input into
 * zero and keep integers in range.
 */
#include "engine/layout/LayoutValue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {

LayoutValue* made(LayoutValue* v) {
    v->autorelease();
    return v;
}

// Parses the leading number and ignores what follows, so "12px" gives 12. Text without a leading
// number, infinities and NaN give 0.
double textNumber(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    return end != s.c_str() && std::isfinite(v) ? v : 0;
}

// A cast from a double outside the int range is undefined, so NaN and both limits are handled
// before it. The cast drops the fraction: -2.7 becomes -2.
int toInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

}  // namespace

LayoutValue* LayoutValue::createInt(int value) {
    auto* v = new LayoutValue();
    v->type_ = Type::Int;
    v->number_ = value;
    return made(v);
}

LayoutValue* LayoutValue::createFloat(float value) {
    auto* v = new LayoutValue();
    v->type_ = Type::Float;
    v->number_ = value;
    return made(v);
}

LayoutValue* LayoutValue::createBool(bool value) {
    auto* v = new LayoutValue();
    v->type_ = Type::Bool;
    v->number_ = value ? 1 : 0;
    return made(v);
}

LayoutValue* LayoutValue::createByte(unsigned char value) {
    auto* v = new LayoutValue();
    v->type_ = Type::Byte;
    v->number_ = value;
    return made(v);
}

LayoutValue* LayoutValue::createString(const std::string& value) {
    auto* v = new LayoutValue();
    v->type_ = Type::String;
    v->text_ = value;
    return made(v);
}

LayoutValue* LayoutValue::createArray(Array* values) {
    auto* v = new LayoutValue();
    v->type_ = Type::Array;
    // Null is replaced by a new empty array because the getters call count() on array values
    // without a null check.
    v->array_ = values ? RefPtr<Array>(values) : RefPtr<Array>(Array::create());
    return made(v);
}

int LayoutValue::getIntValue() const {
    if (type_ == Type::String) return toInt(textNumber(text_));
    if (type_ == Type::Array) return static_cast<int>(array_->count());
    return toInt(number_);
}

float LayoutValue::getFloatValue() const {
    if (type_ == Type::String) return static_cast<float>(textNumber(text_));
    if (type_ == Type::Array) return static_cast<float>(array_->count());
    return static_cast<float>(number_);
}

bool LayoutValue::getBoolValue() const {
    if (type_ == Type::String) return text_ == "true" || textNumber(text_) != 0;
    if (type_ == Type::Array) return array_->count() != 0;
    return number_ != 0;
}

unsigned char LayoutValue::getByteValue() const {
    const int v = getIntValue();
    // Clamps instead of wrapping: 300 gives 255 and -5 gives 0.
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

std::string LayoutValue::getStringValue() const {
    switch (type_) {
        case Type::String: return text_;
        case Type::Bool: return number_ != 0 ? "true" : "false";
        case Type::Float: {
            char buffer[32];
            // Six significant digits hide the noise of widening a float, so 0.1f reads "0.1".
            std::snprintf(buffer, sizeof buffer, "%g", number_);
            return buffer;
        }
        case Type::Array: return "";
        default: return std::to_string(toInt(number_));
    }
}

}  // namespace engine
