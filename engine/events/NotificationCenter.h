#pragma once
// Named notifications on the main thread ("event_come_to_foreground", ...).
// Observers are keyed by target; an observer may remove itself, or others,
// while a notification is being delivered.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

using NotificationCallback = std::function<void(Ref* object)>;

class NotificationCenter {
public:
    static NotificationCenter& instance();

    // `target` identifies the observer for removal; it is not retained.
    void addObserver(const void* target, const std::string& name, NotificationCallback callback);
    void removeObserver(const void* target, const std::string& name);
    void removeAllObservers(const void* target);
    // Delivers to the observers registered when the post starts, in order of
    // registration, skipping any removed meanwhile.
    void postNotification(const std::string& name, Ref* object = nullptr);
    size_t observerCount(const std::string& name) const;

private:
    struct Observer {
        const void* target;
        std::string name;
        NotificationCallback callback;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace engine
