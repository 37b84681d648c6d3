#pragma once
// Boxed values and the object containers. Containers retain what they hold.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

template <class T>
class Boxed : public Ref {
public:
    static Boxed* create(T value) {
        auto* box = new Boxed(std::move(value));
        box->autorelease();
        return box;
    }
    const T& getValue() const { return value_; }

private:
    explicit Boxed(T value) : value_(std::move(value)) {}
    T value_;
};

using Integer = Boxed<int>;
using Float = Boxed<float>;
using Double = Boxed<double>;
using Bool = Boxed<bool>;
using String = Boxed<std::string>;

// A container whose owner reads every element as one type can say so: what
// fails the check (null included) is refused, and `refusal` is the text a
// script is given for it.
class ElementRule {
public:
    using Check = bool (*)(const Ref*);
    void restrictTo(Check check, const char* refusal) {
        check_ = check;
        refusal_ = refusal;
    }
    bool accepts(const Ref* object) const { return !check_ || (object && check_(object)); }
    const char* refusal() const { return refusal_; }

private:
    Check check_ = nullptr;
    const char* refusal_ = "";
};

// Elements may be null: an argument list for a script handler call can
// carry holes, which the script engine skips.
class Array : public Ref, public ElementRule {
public:
    static Array* create();
    ~Array() override;

    void addObject(Ref* object);
    // Room for `capacity` objects in all (a list filled to a known size then
    // holds no spare room).
    void reserve(size_t capacity) { objects_.reserve(capacity); }
    void insertObject(Ref* object, size_t index);
    void removeObject(Ref* object);  // first occurrence
    void removeObjectAtIndex(size_t index);
    void removeAllObjects();
    Ref* objectAtIndex(size_t index) const { return objects_[index]; }
    Ref* lastObject() const { return objects_.empty() ? nullptr : objects_.back(); }
    bool containsObject(const Ref* object) const;
    long indexOfObject(const Ref* object) const;  // -1 when absent
    size_t count() const { return objects_.size(); }
    const std::vector<Ref*>& objects() const { return objects_; }

private:
    Array() = default;
    std::vector<Ref*> objects_;
};

class Dictionary : public Ref, public ElementRule {
public:
    static Dictionary* create();
    ~Dictionary() override;

    void setObject(Ref* object, const std::string& key);
    Ref* objectForKey(const std::string& key) const;
    void removeObjectForKey(const std::string& key);
    void removeAllObjects();
    size_t count() const { return objects_.size(); }
    std::vector<std::string> allKeys() const;
    const std::map<std::string, Ref*>& entries() const { return objects_; }

    // Typed look-ups for dictionaries read from property lists: the value is
    // a String (or a nested container); missing or mistyped keys give the default.
    const std::string& stringForKey(const std::string& key) const;
    Dictionary* dictionaryForKey(const std::string& key) const;
    Array* arrayForKey(const std::string& key) const;

private:
    Dictionary() = default;
    std::map<std::string, Ref*> objects_;
};

}  // namespace engine
