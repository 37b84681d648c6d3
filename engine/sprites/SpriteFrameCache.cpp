/*
 * Loads plist atlases into named sprite frames and finds them by name or alias. Loading a file
 * resolves its full path, returns early if that path is already recorded, and hands the parsed
 * dictionary and texture to addSpriteFramesWithDictionary. That fills frames_, aliases_ and
 * framesByFile_, the last noting which frame objects each file contributed. Removal by name, by
 * texture or of unused frames then discards the record of a file that lost frames, since a
 * recorded file would not be read again.
 */
#include "engine/sprites/SpriteFrameCache.h"

#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "engine/textures/TextureCache.h"

namespace engine {

namespace {

// "{1,2}" → numbers; "{{1,2},{3,4}}" → four numbers. Missing numbers read 0.
void parseNumbers(const std::string& text, float* out, int count) {
    // Braces, commas and spaces are skipped one character at a time, so nesting does not matter:
    // "{{2,3},{40,50}}" yields 2, 3, 40, 50. Numbers beyond count are ignored.
    int n = 0;
    const char* p = text.c_str();
    while (*p && n < count) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            out[n++] = strtof(p, &end);
            // A lone sign or dot converts to nothing and leaves end at p; stepping over it
            // prevents an endless loop, though it has already stored a 0.
            if (end == p) ++p;
            else p = end;
        } else {
            ++p;
        }
    }
    while (n < count) out[n++] = 0;
}

Vec2 pointFromString(const std::string& text) {
    float v[2];
    parseNumbers(text, v, 2);
    return Vec2(v[0], v[1]);
}

Size sizeFromString(const std::string& text) {
    float v[2];
    parseNumbers(text, v, 2);
    return Size(v[0], v[1]);
}

Rect rectFromString(const std::string& text) {
    float v[4];
    parseNumbers(text, v, 4);
    return Rect(v[0], v[1], v[2], v[3]);
}

float floatFor(Dictionary* d, const char* key) { return strtof(d->stringForKey(key).c_str(), nullptr); }

// Accepts a plist boolean or a string: "true" and "1" are true, "yes" and "0" are false. A missing
// key or another type is false, as the casts then give null.
bool boolFor(Dictionary* d, const char* key) {
    Ref* value = d->objectForKey(key);
    if (auto* b = dynamic_cast<Bool*>(value)) return b->getValue();
    if (auto* s = dynamic_cast<String*>(value)) return s->getValue() == "true" || atoi(s->getValue().c_str()) != 0;
    return false;
}

}  // namespace

SpriteFrameCache& SpriteFrameCache::instance() {
    static SpriteFrameCache cache;
    return cache;
}

std::string SpriteFrameCache::fullPath(const std::string& plist) const {
    return FileUtils::instance().fullPathForFilename(plist);
}

std::string SpriteFrameCache::textureFileForPlist(const std::string& plistFullPath, Dictionary* atlas) {
    Dictionary* metadata = atlas ? atlas->dictionaryForKey("metadata") : nullptr;
    // The conditional produces a temporary string in both cases, and binding it to a const
    // reference keeps it alive to the end of the function.
    const std::string& named = metadata ? metadata->stringForKey("textureFileName") : std::string();
    if (!named.empty()) return FileUtils::fullPathFromRelativeFile(named, plistFullPath);
    std::string path = plistFullPath;
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    // Only a dot after the last slash starts an extension. "atlas/hero.plist" becomes
    // "atlas/hero.png", while "v1.2/hero" keeps its directory and becomes "v1.2/hero.png".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path + ".png";
}

bool SpriteFrameCache::isFileLoaded(const std::string& plist) const {
    return framesByFile_.count(fullPath(plist)) != 0;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    std::string path = fullPath(plist);
    // The full path is the key, so different spellings that resolve to one file load it once.
    if (framesByFile_.count(path)) return true;
    RefPtr<Dictionary> atlas = readPlistDictionary(path);
    if (!atlas) {
        log("SpriteFrameCache: cannot read the atlas %s", plist.c_str());
        return false;
    }
    std::string image = textureFileForPlist(path, atlas.get());
    Texture2D* texture = TextureCache::instance().addImage(image);
    if (!texture) {
        log("SpriteFrameCache: cannot load the atlas image %s of %s", image.c_str(), plist.c_str());
        return false;
    }
    return addSpriteFramesWithDictionary(atlas.get(), texture, path);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    Texture2D* texture = TextureCache::instance().addImage(textureFile);
    if (!texture) {
        log("SpriteFrameCache: cannot load the atlas image %s", textureFile.c_str());
        return false;
    }
    return addSpriteFramesWithFile(plist, texture);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    std::string path = fullPath(plist);
    // A file already recorded keeps its frames and their texture; the texture passed here is then
    // ignored.
    if (framesByFile_.count(path)) return true;
    RefPtr<Dictionary> atlas = readPlistDictionary(path);
    if (!atlas || !texture) {
        log("SpriteFrameCache: cannot read the atlas %s", plist.c_str());
        return false;
    }
    return addSpriteFramesWithDictionary(atlas.get(), texture, path);
}

bool SpriteFrameCache::addSpriteFramesWithDictionary(Dictionary* atlas, Texture2D* texture,
                                                     const std::string& origin) {
    Dictionary* frames = atlas ? atlas->dictionaryForKey("frames") : nullptr;
    if (!frames || !texture) return false;
    Dictionary* metadata = atlas->dictionaryForKey("metadata");
    // Without metadata the atlas is read as layout 0.
    int format = metadata ? atoi(metadata->stringForKey("format").c_str()) : 0;
    if (format < 0 || format > 3) {
        log("SpriteFrameCache: atlas layout %d of %s is not supported", format, origin.c_str());
        return false;
    }
    // Reached only after the checks above, so a rejected atlas is not recorded as loaded. An atlas
    // with no usable entries still gets a record.
    auto& added = framesByFile_[origin];
    for (const auto& entry : frames->entries()) {
        auto* d = dynamic_cast<Dictionary*>(entry.second);
        if (!d) continue;
        SpriteFrame* frame = nullptr;
        if (format == 0) {
            Rect rect(floatFor(d, "x"), floatFor(d, "y"), floatFor(d, "width"), floatFor(d, "height"));
            Vec2 offset(floatFor(d, "offsetX"), floatFor(d, "offsetY"));
            // The sign is dropped, so an original width of -64 reads as 64.
            Size original(std::abs(floatFor(d, "originalWidth")), std::abs(floatFor(d, "originalHeight")));
            frame = SpriteFrame::createWithTexture(texture, rect, false, offset, original);
        } else if (format == 1 || format == 2) {
            Rect rect = rectFromString(d->stringForKey("frame"));
            // Layout 1 ignores a rotation key; only layout 2 reads it.
            bool rotated = format == 2 && boolFor(d, "rotated");
            frame = SpriteFrame::createWithTexture(texture, rect, rotated, pointFromString(d->stringForKey("offset")),
                                                   sizeFromString(d->stringForKey("sourceSize")));
        } else {
            Size spriteSize = sizeFromString(d->stringForKey("spriteSize"));
            Rect rect = rectFromString(d->stringForKey("textureRect"));
            // A positive spriteSize overrides the size inside textureRect: {{10,20},{30,50}} with
            // {28,48} gives a 28x48 rect at (10,20).
            if (spriteSize.width > 0 && spriteSize.height > 0) rect.size = spriteSize;
            frame = SpriteFrame::createWithTexture(texture, rect, boolFor(d, "textureRotated"),
                                                   pointFromString(d->stringForKey("spriteOffset")),
                                                   sizeFromString(d->stringForKey("spriteSourceSize")));
            if (Array* aliases = d->arrayForKey("aliases")) {
                for (Ref* alias : aliases->objects())
                    if (auto* s = dynamic_cast<String*>(alias)) aliases_[s->getValue()] = entry.first;
            }
        }
        // Replaces a frame of the same name from another file. That file's record still names the
        // old object, so the next completeness check drops the record.
        frames_[entry.first] = RefPtr<SpriteFrame>(frame);
        // The record holds a plain pointer, used only for comparing identity; frames_ owns the
        // reference.
        added.emplace_back(entry.first, frame);
    }
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame) frames_[name] = RefPtr<SpriteFrame>(frame);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    // Real names win over aliases, and an alias is followed one step. If its target has been
    // removed, the result is null. The frame returned stays owned by the cache, so retain it to
    // keep it past a removal.
    if (it == frames_.end()) {
        auto alias = aliases_.find(name);
        if (alias != aliases_.end()) it = frames_.find(alias->second);
    }
    return it == frames_.end() ? nullptr : it->second.get();
}

void SpriteFrameCache::forgetIncompleteFiles() {
    // A file whose frames are no longer all there loads again when asked.
    for (auto file = framesByFile_.begin(); file != framesByFile_.end();) {
        bool complete = true;
        for (const auto& added : file->second) {
            auto it = frames_.find(added.first);
            // A name that is present but holds a different object counts as lost, because the
            // file's own frame was replaced.
            if (it == frames_.end() || it->second.get() != added.second) {
                complete = false;
                break;
            }
        }
        if (complete) ++file;
        else file = framesByFile_.erase(file);
    }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    // An alias is tried only when no frame has the name; removing by alias deletes the frame it
    // stands for, which other aliases may share.
    if (frames_.erase(name) == 0) {
        auto alias = aliases_.find(name);
        if (alias != aliases_.end()) {
            frames_.erase(alias->second);
            aliases_.erase(alias);
        }
    }
    forgetIncompleteFiles();
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto file = framesByFile_.find(fullPath(plist));
    if (file == framesByFile_.end()) return;
    for (const auto& added : file->second) {
        auto it = frames_.find(added.first);
        // Leaves a frame alone if another load or addSpriteFrame has since put a different object
        // under that name.
        if (it != frames_.end() && it->second.get() == added.second) frames_.erase(it);
    }
    framesByFile_.erase(file);
    // Checks the whole alias table, so aliases left over from earlier removals go as well.
    for (auto it = aliases_.begin(); it != aliases_.end();) {
        if (!frames_.count(it->second)) it = aliases_.erase(it);
        else ++it;
    }
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    for (auto it = frames_.begin(); it != frames_.end();) {
        // Erasing from a map invalidates only the erased iterator, and erase returns the next one,
        // so the walk can go on.
        if (it->second->getTexture() == texture) it = frames_.erase(it);
        else ++it;
    }
    forgetIncompleteFiles();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    for (auto it = frames_.begin(); it != frames_.end();) {
        // A count of one means that the cache holds the sole reference. Sprites copy a frame's
        // data without retaining it, so a frame now on display can be dropped too; the sprite
        // keeps its texture and goes on drawing.
        if (it->second->referenceCount() == 1) it = frames_.erase(it);
        else ++it;
    }
    forgetIncompleteFiles();
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    aliases_.clear();
    // Cleared along with the frames, or later loads of the same files would return early and add
    // nothing.
    framesByFile_.clear();
}

}  // namespace engine
