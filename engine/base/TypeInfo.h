#pragma once
// Type identification without RTTI look-ups: a class answers a number that
// names its type (a hash of its type name), so code holding a base pointer
// can tell types apart cheaply.
namespace engine {

class TypeInfo {
public:
    virtual ~TypeInfo() = default;
    virtual unsigned int getClassTypeInfo() = 0;
};

}  // namespace engine
