/*
 * Keeps one list of observers in registration order and calls those whose name matches a post.
 * Removal both erases an entry and flags it, because a post in progress works from its own
 * snapshot of shared entries.
 */
#include "engine/events/NotificationCenter.h"

#include <algorithm>

namespace engine {

NotificationCenter& NotificationCenter::instance() {
    static NotificationCenter center;
    return center;
}

// Duplicates are not merged: registering the same target and name twice gives two calls per post,
// and one removeObserver() drops both.
void NotificationCenter::addObserver(const void* target, const std::string& name, NotificationCallback callback) {
    auto observer = std::make_shared<Observer>();
    observer->target = target;
    observer->name = name;
    observer->callback = std::move(callback);
    observers_.push_back(std::move(observer));
}

void NotificationCenter::removeObserver(const void* target, const std::string& name) {
    auto gone = [&](const std::shared_ptr<Observer>& o) {
        if (o->target != target || o->name != name) return false;
        // A running post may still hold this entry, and the flag is what stops its call.
        o->removed = true;
        return true;
    };
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(), gone), observers_.end());
}

void NotificationCenter::removeAllObservers(const void* target) {
    auto gone = [&](const std::shared_ptr<Observer>& o) {
        if (o->target != target) return false;
        o->removed = true;
        return true;
    };
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(), gone), observers_.end());
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    // Callbacks may change observers_, which would invalidate a loop over it. The shared pointers
    // also keep a callback alive while it removes itself.
    std::vector<std::shared_ptr<Observer>> snapshot;
    for (const auto& o : observers_)
        if (o->name == name) snapshot.push_back(o);
    for (const auto& o : snapshot)
        if (!o->removed) o->callback(object);
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    return static_cast<size_t>(std::count_if(observers_.begin(), observers_.end(),
                                              [&](const std::shared_ptr<Observer>& o) { return o->name == name; }));
}

}  // namespace engine
