#pragma once
// Small native containers that bound functions hand to scripts or take from
// them: a list of integers ("intArray_t"), a native string ("cStr_t") and a
// string-to-string map ("map<string,string>"). Reference counted like every
// engine object given to scripts: create() returns an autoreleased object.
#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace varn {

class IntArray : public engine::Ref {
public:
    static IntArray* create(std::vector<int> values = {});
    int size() const { return static_cast<int>(values_.size()); }
    // 0-based; the script binding rejects indexes outside 0 .. size() - 1.
    int at(int index) const { return values_.at(static_cast<size_t>(index)); }
    std::vector<int>& values() { return values_; }

private:
    std::vector<int> values_;
};

class CStr : public engine::Ref {
public:
    static CStr* create(std::string text = {});
    const char* c_str() const { return text_.c_str(); }
    std::string& text() { return text_; }

private:
    std::string text_;
};

class StringMap : public engine::Ref {
public:
    static StringMap* create();
    void set(const std::string& key, const std::string& value) { map_[key] = value; }
    // The value, or the empty string when the key is missing.
    std::string get(const std::string& key) const;
    bool has(const std::string& key) const { return map_.count(key) != 0; }
    int size() const { return static_cast<int>(map_.size()); }
    void clear() { map_.clear(); }
    const std::map<std::string, std::string>& entries() const { return map_; }

private:
    std::map<std::string, std::string> map_;
};

}  // namespace varn
