/*
 * Implements the two reference-holding containers, a list and a string-keyed map. Each takes a
 * reference when an object enters and gives it back when the object leaves or the container dies.
 * Additions pass the element rule first, and a refused object is dropped without a report, so
 * callers that need the reason ask accepts() beforehand. The list may hold nulls; the map never
 * does, so its code releases entries unchecked.
 */
#include "engine/base/Values.h"

#include <algorithm>

namespace engine {

Array* Array::create() { return autoreleased(new Array()); }

Array::~Array() { removeAllObjects(); }

void Array::addObject(Ref* object) {
    if (!accepts(object)) return;
    if (object) object->retain();
    objects_.push_back(object);
}

void Array::insertObject(Ref* object, size_t index) {
    if (!accepts(object)) return;
    if (object) object->retain();
    // An index past the end is clamped to an append: with 3 elements, index 10 inserts at 3.
    objects_.insert(objects_.begin() + static_cast<long>(std::min(index, objects_.size())), object);
}

void Array::removeObject(Ref* object) {
    long i = indexOfObject(object);
    if (i >= 0) removeObjectAtIndex(static_cast<size_t>(i));
}

void Array::removeObjectAtIndex(size_t index) {
    if (index >= objects_.size()) return;
    Ref* object = objects_[index];
    // The slot goes before the release, because the release may run a destructor that reaches this
    // array again.
    objects_.erase(objects_.begin() + static_cast<long>(index));
    if (object) object->release();
}

void Array::removeAllObjects() {
    std::vector<Ref*> old;
    // Emptying the member first means destructors run by the releases see an empty array, and the
    // loop walks a list they cannot change.
    old.swap(objects_);
    for (Ref* o : old) {
        if (o) o->release();
    }
}

bool Array::containsObject(const Ref* object) const { return indexOfObject(object) >= 0; }

long Array::indexOfObject(const Ref* object) const {
    auto it = std::find(objects_.begin(), objects_.end(), object);
    return it == objects_.end() ? -1 : static_cast<long>(it - objects_.begin());
}

Dictionary* Dictionary::create() { return autoreleased(new Dictionary()); }

Dictionary::~Dictionary() { removeAllObjects(); }

void Dictionary::setObject(Ref* object, const std::string& key) {
    if (!object || !accepts(object)) return;
    // Retained before the old value is released: storing the same object under its own key could
    // otherwise destroy it when the map holds the last reference.
    object->retain();
    auto it = objects_.find(key);
    if (it != objects_.end()) {
        Ref* old = it->second;
        it->second = object;
        old->release();
    } else {
        objects_.emplace(key, object);
    }
}

Ref* Dictionary::objectForKey(const std::string& key) const {
    auto it = objects_.find(key);
    return it == objects_.end() ? nullptr : it->second;
}

void Dictionary::removeObjectForKey(const std::string& key) {
    auto it = objects_.find(key);
    if (it == objects_.end()) return;
    Ref* old = it->second;
    objects_.erase(it);
    old->release();
}

void Dictionary::removeAllObjects() {
    std::map<std::string, Ref*> old;
    old.swap(objects_);
    for (auto& kv : old) kv.second->release();
}

std::vector<std::string> Dictionary::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(objects_.size());
    for (auto& kv : objects_) keys.push_back(kv.first);
    return keys;
}

const std::string& Dictionary::stringForKey(const std::string& key) const {
    // Static because a reference is returned; a missing key or a value of another type both end
    // here, since dynamic_cast of null gives null.
    static const std::string empty;
    auto* s = dynamic_cast<String*>(objectForKey(key));
    return s ? s->getValue() : empty;
}

Dictionary* Dictionary::dictionaryForKey(const std::string& key) const {
    return dynamic_cast<Dictionary*>(objectForKey(key));
}

Array* Dictionary::arrayForKey(const std::string& key) const {
    return dynamic_cast<Array*>(objectForKey(key));
}

}  // namespace engine
