#include "script/AuxiliaryTypes.h"

#include <utility>

namespace varn {

IntArray* IntArray::create(std::vector<int> values) {
    auto* a = new IntArray();
    a->values_ = std::move(values);
    a->autorelease();
    return a;
}

CStr* CStr::create(std::string text) {
    auto* s = new CStr();
    s->text_ = std::move(text);
    s->autorelease();
    return s;
}

StringMap* StringMap::create() { return engine::autoreleased(new StringMap()); }

std::string StringMap::get(const std::string& key) const {
    auto it = map_.find(key);
    // A stored empty string gives the same answer as a missing key; has() tells them apart.
    return it == map_.end() ? std::string() : it->second;
}

}  // namespace varn
