#pragma once
// A typed value of a layout file (the custom values of a node): one of an
// integer, a float, a boolean, a byte, a string or an array of values. The
// typed getters convert between the number kinds; a string reads as a
// number when it holds one (else 0); a number reads as its decimal text.
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"

namespace engine {

class LayoutValue : public Ref {
public:
    enum class Type : int { Int = 0, Float = 1, Bool = 2, Byte = 3, String = 4, Array = 5 };

    static LayoutValue* createInt(int value);
    static LayoutValue* createFloat(float value);
    static LayoutValue* createBool(bool value);
    static LayoutValue* createByte(unsigned char value);
    static LayoutValue* createString(const std::string& value);
    static LayoutValue* createArray(Array* values);  // retained; null counts as empty

    Type getType() const { return type_; }
    int getIntValue() const;
    float getFloatValue() const;
    bool getBoolValue() const;
    unsigned char getByteValue() const;
    std::string getStringValue() const;
    Array* getArrayValue() const { return array_.get(); }

private:
    LayoutValue() = default;
    Type type_ = Type::Int;
    double number_ = 0;
    std::string text_;
    RefPtr<Array> array_;
};

}  // namespace engine
