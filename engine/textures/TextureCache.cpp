/*
 * Keeps textures in a map by key and fills it in two ways. A synchronous add decodes and stores
 * before it returns; an asynchronous add registers a waiter and queues the path for loaderLoop to
 * decode, after which finishAsync stores the texture and answers the waiters. The queue, the load
 * count and the quit flag are shared between the threads under queueMutex_, while the maps stay on
 * the main thread and have no lock.
 */
#include "engine/textures/TextureCache.h"

#include <memory>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/platform/FileUtils.h"
#include "engine/profiler/Profiler.h"

namespace engine {

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

// A std::thread destroyed while still joinable ends the program, so the loader is joined first.
TextureCache::~TextureCache() { stopLoader(); }

std::string TextureCache::keyFor(const std::string& path) const {
    return FileUtils::instance().fullPathForFilename(path);
}

Texture2D* TextureCache::addImage(const std::string& path) {
    if (path.empty()) return nullptr;
    std::string key = keyFor(path);
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second.get();
    Image image;
    std::string error;
    if (!loadImageFile(key, &image, &error)) {
        log("TextureCache: %s", error.c_str());
        return nullptr;
    }
    auto* texture = Texture2D::create();
    texture->setSourceFile(key);
    if (!texture->initWithImage(image)) {
        log("TextureCache: cannot make a texture of %s", key.c_str());
        return nullptr;
    }
    textures_[key] = RefPtr<Texture2D>(texture);
    return texture;
}

void TextureCache::addImageAsync(const std::string& path, TextureLoadedCallback callback, Ref* target) {
    std::string key = keyFor(path);
    Waiter waiter{std::move(callback), RefPtr<Ref>(target)};
    auto cached = textures_.find(key);
    if (cached != textures_.end()) {
        RefPtr<Texture2D> texture = cached->second;
        // Copies of the closure share this one waiter, so the target is held until the last copy
        // is gone. The captured RefPtr keeps the texture alive even if it leaves the cache before
        // the callback.
        auto shared = std::make_shared<Waiter>(std::move(waiter));
        runOnMainThread([shared, texture]() {
            if (shared->callback) shared->callback(texture.get());
        });
        return;
    }
    // Two calls for one file: the first leaves a list of 1 and queues the decode, the second makes
    // it 2 and returns.
    auto& list = waiters_[key];
    list.push_back(std::move(waiter));
    if (list.size() > 1) return;  // that file is already on its way
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back({key});
    ++inFlight_;
    if (!loader_.joinable()) {
        // After stopLoader the flag is still true, and a new loop would return at once.
        quit_ = false;
        loader_ = std::thread(&TextureCache::loaderLoop, this);
    }
    queueSignal_.notify_one();
}

void TextureCache::loaderLoop() {
    profiler::setThreadName("texture loader");
    for (;;) {
        AsyncRequest request;
        {
            std::unique_lock<std::mutex> lock(queueMutex_);
            // The predicate is tested before sleeping as well, so a signal sent before this wait
            // is not lost.
            queueSignal_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            if (quit_) return;
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        auto image = std::make_shared<Image>();
        auto error = std::make_shared<std::string>();
        profiler::beginScope("decode image");
        bool ok = loadImageFile(request.fullPath, image.get(), error.get());
        if (ok) premultiplyAlpha(image.get());
        profiler::endScope();
        std::string fullPath = request.fullPath;
        runOnMainThread([this, fullPath, image, error, ok]() { finishAsync(fullPath, image.get(), ok, *error); });
    }
}

void TextureCache::finishAsync(const std::string& fullPath, Image* image, bool ok, const std::string& error) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (inFlight_ > 0) --inFlight_;
    }
    RefPtr<Texture2D> texture;
    auto cached = textures_.find(fullPath);
    if (cached != textures_.end()) {
        texture = cached->second;  // a synchronous add got there first
    } else if (ok) {
        auto* made = Texture2D::create();
        made->setSourceFile(fullPath);
        if (made->initWithImage(*image)) {
            texture = RefPtr<Texture2D>(made);
            textures_[fullPath] = texture;
        } else {
            log("TextureCache: cannot make a texture of %s", fullPath.c_str());
        }
    } else {
        log("TextureCache: asynchronous load failed: %s", error.c_str());
    }
    // Taken out of the map first, because a callback may ask for the same file again; that call
    // then starts a fresh list instead of growing the one being walked.
    std::vector<Waiter> waiting;
    auto it = waiters_.find(fullPath);
    if (it != waiters_.end()) {
        waiting.swap(it->second);
        waiters_.erase(it);
    }
    for (Waiter& w : waiting)
        if (w.callback) w.callback(texture.get());
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (texture && !key.empty()) textures_[key] = RefPtr<Texture2D>(texture);
}

// Tries the key as given, for names from addTexture, then as a path, for images stored under their
// full path.
Texture2D* TextureCache::textureForKey(const std::string& key) const {
    auto it = textures_.find(key);
    if (it == textures_.end()) it = textures_.find(keyFor(key));
    return it == textures_.end() ? nullptr : it->second.get();
}

std::string TextureCache::keyForTexture(const Texture2D* texture) const {
    for (const auto& entry : textures_)
        if (entry.second.get() == texture) return entry.first;
    return std::string();
}

void TextureCache::removeTexture(Texture2D* texture) {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.get() == texture) it = textures_.erase(it);
        else ++it;
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (textures_.erase(key) == 0) textures_.erase(keyFor(key));
}

void TextureCache::removeAllTextures() { textures_.clear(); }

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 is the map's own reference.
        if (it->second->referenceCount() == 1) it = textures_.erase(it);
        else ++it;
    }
}

void TextureCache::reloadAllTextures() {
    for (Texture2D* texture : Texture2D::liveTextures()) texture->reload();
}

size_t TextureCache::pendingAsyncLoads() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return inFlight_;
}

void TextureCache::stopLoader() {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        quit_ = true;
        // With one load being decoded and two queued, the count goes from 3 to 1; finishAsync
        // takes off the last.
        inFlight_ -= queue_.size();
        queue_.clear();
    }
    // The lock is released by now: the loader needs it to wake and see quit_, so joining while
    // holding it would hang.
    queueSignal_.notify_all();
    if (loader_.joinable()) loader_.join();
}

}  // namespace engine
