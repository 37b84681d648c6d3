#pragma once
// Animations by name.
#include <map>
#include <string>

#include "engine/base/Ref.h"
#include "engine/sprites/Animation.h"

namespace engine {

class AnimationCache {
public:
    static AnimationCache& instance();

    // Replaces an animation of the same name.
    void addAnimation(Animation* animation, const std::string& name);
    Animation* getAnimation(const std::string& name) const;  // null when absent
    void removeAnimation(const std::string& name);
    void removeAllAnimations() { animations_.clear(); }
    size_t animationCount() const { return animations_.size(); }

private:
    AnimationCache() = default;
    std::map<std::string, RefPtr<Animation>> animations_;
};

}  // namespace engine
