#pragma once
// Sprite frames by name, filled from property-list atlases. Understands the
// atlas layouts 0 to 3 (format in "metadata" → "format"); the atlas image is
// "metadata" → "textureFileName" resolved next to the plist, or the plist's
// own name with ".png". Remembers which frames each file added so that
// `removeSpriteFramesFromFile` takes exactly those out again.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/sprites/SpriteFrame.h"

namespace engine {

class SpriteFrameCache {
public:
    static SpriteFrameCache& instance();

    // False (logged) when the plist or its image cannot be read. Loading a
    // file a second time does nothing.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // Frames of an already read atlas dictionary, recorded under `origin`.
    bool addSpriteFramesWithDictionary(Dictionary* atlas, Texture2D* texture, const std::string& origin);
    bool isFileLoaded(const std::string& plist) const;

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null when unknown (aliases of layout 3 are followed).
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames that file added (frames replaced since by another
    // file stay).
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromTexture(Texture2D* texture);
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();
    size_t spriteFrameCount() const { return frames_.size(); }

    // The image an atlas names (metadata "textureFileName" next to the plist,
    // else the plist's name with ".png"); usable off the main thread.
    static std::string textureFileForPlist(const std::string& plistFullPath, Dictionary* atlas);

private:
    SpriteFrameCache() = default;
    std::string fullPath(const std::string& plist) const;
    void forgetIncompleteFiles();

    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    std::map<std::string, std::string> aliases_;
    // Per loaded file: the names it added and the frame it put there.
    std::map<std::string, std::vector<std::pair<std::string, SpriteFrame*>>> framesByFile_;
};

}  // namespace engine
