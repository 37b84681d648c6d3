#pragma once
// Textures by key (the full path of their image file, or a name given by the
// caller). Synchronous and asynchronous adds; the asynchronous one decodes
// on the cache's loader thread and creates the texture, inserts it and calls
// back on the main thread at a later frame (through runOnMainThread).
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "engine/base/Ref.h"
#include "engine/renderer/gl/Texture2D.h"

namespace engine {

// Called on the main thread with the texture, or null when the image could
// not be read or decoded.
using TextureLoadedCallback = std::function<void(Texture2D* texture)>;

class TextureCache {
public:
    static TextureCache& instance();
    ~TextureCache();

    // The cached texture of the image, loading it on a miss; null (logged)
    // when the file cannot be read or decoded.
    Texture2D* addImage(const std::string& path);
    // Starts an asynchronous load. `target`, when given, is retained until
    // the callback ran, so a node waiting for its texture stays alive. The
    // callback never runs inside this call, even for a cached image.
    void addImageAsync(const std::string& path, TextureLoadedCallback callback, Ref* target = nullptr);
    // Textures made by the caller (read-backs, raw pixels) under a key.
    void addTexture(Texture2D* texture, const std::string& key);

    Texture2D* textureForKey(const std::string& key) const;
    // The key the texture is cached under, or "" when it is not cached.
    std::string keyForTexture(const Texture2D* texture) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    // Drops the textures nobody else holds.
    void removeUnusedTextures();
    size_t textureCount() const { return textures_.size(); }

    // After a re-created GL context: every live texture (cached or not) is
    // made again from its source.
    void reloadAllTextures();

    // Loads still queued or being decoded.
    size_t pendingAsyncLoads() const;
    // Stops the loader thread (queued loads are dropped). Called at exit.
    void stopLoader();

private:
    TextureCache() = default;
    std::string keyFor(const std::string& path) const;

    struct AsyncRequest {
        std::string fullPath;
    };
    struct Waiter {
        TextureLoadedCallback callback;
        RefPtr<Ref> target;
    };
    void loaderLoop();
    void finishAsync(const std::string& fullPath, Image* image, bool ok, const std::string& error);

    std::map<std::string, RefPtr<Texture2D>> textures_;  // main thread only

    // Waiters per full path (main thread only); one decode serves them all.
    std::map<std::string, std::vector<Waiter>> waiters_;

    mutable std::mutex queueMutex_;
    std::condition_variable queueSignal_;
    std::deque<AsyncRequest> queue_;
    size_t inFlight_ = 0;
    bool quit_ = false;
    std::thread loader_;
};

}  // namespace engine
