#pragma once
// Counts the live users of each sprite-frame plist; when the last one goes,
// the plist's sprite frames and the engine animations registered for it
// leave the engine's caches (the atlas texture stays with the texture
// cache). One instance, made on first use; main thread only.
#include <map>
#include <string>
#include <vector>

namespace an {

class CAniNodeCacheManager {
public:
    static void add(const std::string& plist);
    static void add(const std::string& plist, const std::string& animationName);
    static void remove(const std::string& plist);

    // Live users of the plist (0 when unknown).
    static int userCount(const std::string& plist);

private:
    static CAniNodeCacheManager* instance();
    void _clear(const std::string& plist);

    static CAniNodeCacheManager* mInst;
    std::map<std::string, int> users_;
    std::map<std::string, std::vector<std::string>> animations_;
};

}  // namespace an
