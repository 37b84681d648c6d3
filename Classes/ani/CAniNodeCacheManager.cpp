/*
 * Keeps a use count per sprite-frame plist and, beside it, the names of the animations registered
 * under that plist. Each add of a plist needs a matching remove; the one that brings the count to
 * 0 runs _clear, which empties the engine caches and drops both entries.
 */
#include "ani/CAniNodeCacheManager.h"

#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace an {

CAniNodeCacheManager* CAniNodeCacheManager::mInst = nullptr;

CAniNodeCacheManager* CAniNodeCacheManager::instance() {
    if (!mInst) mInst = new CAniNodeCacheManager();
    return mInst;
}

// An unknown plist starts at 0, so its first user makes the count 1.
void CAniNodeCacheManager::add(const std::string& plist) { ++instance()->users_[plist]; }

void CAniNodeCacheManager::add(const std::string& plist, const std::string& animationName) {
    instance()->animations_[plist].push_back(animationName);
}

void CAniNodeCacheManager::remove(const std::string& plist) {
    CAniNodeCacheManager* self = instance();
    auto it = self->users_.find(plist);
    // Removing a plist nobody holds does nothing.
    if (it == self->users_.end()) return;
    if (--it->second <= 0) self->_clear(plist);
}

int CAniNodeCacheManager::userCount(const std::string& plist) {
    // Asking for a count does not create the instance.
    if (!mInst) return 0;
    auto it = mInst->users_.find(plist);
    return it == mInst->users_.end() ? 0 : it->second;
}

void CAniNodeCacheManager::_clear(const std::string& plist) {
    auto names = animations_.find(plist);
    if (names != animations_.end()) {
        for (const std::string& name : names->second) engine::AnimationCache::instance().removeAnimation(name);
        names->second.clear();
    }
    engine::SpriteFrameCache::instance().removeSpriteFramesFromFile(plist);
    users_.erase(plist);
    animations_.erase(plist);
}

}  // namespace an
