/*
 * Sends script requests over HTTP and the push channel and brings each reply back to a script
 * handler. The handler id travels inside the request's tag string as "id:tag", so a completion
 * recovers it by parsing and no table of pending requests is kept. Ordinary replies pass through
 * onScriptRequestDone, which deciphers, inflates and then calls the handler; its failures go to
 * defaultScriptRequestDone, which calls with an empty body. Push hand-overs reach procPushResponse
 * and images have a completion of their own. All of them end in callHandler, which packs the
 * arguments and releases the handler after its last call.
 */
#include "api/gameAPI/GameAPI.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "api/CCPushClient.h"
#include "api/gameAPI/ReplyCodec.h"
#include "engine/base/Log.h"
#include "engine/base/Settings.h"
#include "engine/base/Values.h"
#include "engine/image/Image.h"
#include "engine/network/HttpClient.h"
#include "engine/base/ScriptEngine.h"
#include "engine/renderer/gl/Texture2D.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

namespace {
GameAPIServer* g_server = nullptr;
constexpr size_t kTagBuffer = 256;

engine::ScriptEngine* scripts() { return engine::ScriptEngineManager::instance().getScriptEngine(); }

// Used where a request is refused or a reply can't be delivered, because no callHandler will
// follow to release the id. Does nothing when no script engine is set.
void releaseHandler(int handler) {
    if (engine::ScriptEngine* s = scripts()) s->releaseHandler(handler);
}

// The mask of the enciphered protocol's initial vector: a setting shared
// with the server.
bool ivMask(unsigned char mask[8]) {
    // Read afresh on each use, for the request and again for its reply, so the setting has to stay
    // the same while an enciphered request is under way. `mask` is left unwritten on failure.
    std::vector<unsigned char> bytes = engine::Settings::instance().getBytes("http_iv_mask");
    if (bytes.size() != 8) return false;
    std::memcpy(mask, bytes.data(), 8);
    return true;
}

// The handler id at the start of the tag string and the position of its
// first colon; false when either is missing.
bool parseTagString(const std::string& tagString, int* handler, size_t* colon) {
    // For "12:login" the number is 12, the colon is at 2 and the caller takes "login" from
    // position 3. Only the first colon counts, so a script tag may hold colons itself.
    const char* s = tagString.c_str();
    char* end = nullptr;
    if (*s < '0' || *s > '9') return false;
    unsigned long id = std::strtoul(s, &end, 10);
    size_t c = tagString.find(':');
    // An id must lie in 1 to 0x7fffffff to fit a positive int. A negative handler, printed by
    // makeTagString with %u, comes back above that range and is refused here.
    if (end == s || c == std::string::npos || id == 0 || id > 0x7fffffff) return false;
    *handler = static_cast<int>(id);
    *colon = c;
    return true;
}

// The four values of every handler call: tag, body (a C string: it ends at
// the first zero byte), status code, error text.
void callHandler(int handler, const std::string& tag, engine::Ref* second, long code, const std::string& error,
                 bool lastCall = true) {
    // Holds the temporary argument objects for this one call, so a long run of push batches does
    // not pile them up until an outer pool drains.
    engine::AutoreleasePool pool;
    engine::Array* args = engine::Array::create();
    // The order of the four addObject calls is the order of the script function's parameters.
    args->addObject(engine::String::create(tag));
    args->addObject(second);
    args->addObject(engine::Integer::create(static_cast<int>(code)));
    args->addObject(engine::String::create(error));
    if (engine::ScriptEngine* s = scripts()) {
        s->executeWithArgs(handler, args);
        // Released only after the call has run; a push stream passes false for its batches so that
        // the same id stays valid for the next one.
        if (lastCall) s->releaseHandler(handler);
    }
}

engine::String* cString(std::string bytes) {
    // Cuts at the first zero byte: the five bytes "ab", zero, "cd" become "ab". Without the cut
    // the script would also receive the bytes behind the zero.
    bytes.resize(std::strlen(bytes.c_str()));
    return engine::String::create(std::move(bytes));
}

HttpRequest* newRequest(GameAPIServer* target, const std::string& tagString, const char* url, HttpRequest::Type type,
                        void (GameAPIServer::*completion)(HttpClient*, HttpResponse*)) {
    HttpRequest* r = HttpRequest::create();
    r->setUrl(url ? url : "");
    r->setRequestType(type);
    r->setTag(tagString);
    // The lambda holds `target` as a bare pointer; it is also passed as the callback's target, and
    // that is what has to keep the service alive until the completion runs.
    r->setResponseCallback(target, [target, completion](HttpClient* c, HttpResponse* resp) { (target->*completion)(c, resp); });
    return r;
}

// The body moves out of the response (a large reply is not held twice for long).
std::string takeBody(HttpResponse* response) {
    std::vector<char> d;
    // Leaves the response's own data empty, so a completion must work on the returned string from
    // here on and can take the body only once.
    d.swap(response->responseData());
    return std::string(d.begin(), d.end());
}
}  // namespace

// The result is autoreleased, so a caller that wants to keep it has to retain it. This instance is
// separate from the one GameAPI::Get holds.
GameAPIServer* GameAPIServer::create() { return engine::autoreleased(new GameAPIServer()); }

bool GameAPIServer::makeTagString(int handler, const char* tag, std::string* out) {
    char buffer[kTagBuffer];
    // snprintf returns the length the full text would need, so 256 or more means it was cut.
    // Handler 12 uses three characters for "12:", which leaves 252 for the tag. A cut tag is
    // refused rather than sent, since the script could not match the reply to its request.
    int n = std::snprintf(buffer, sizeof buffer, "%u:%s", static_cast<unsigned>(handler), tag ? tag : "");
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) {
        engine::log("GameAPIServer: tag too long, request refused: %.64s...", tag ? tag : "");
        return false;
    }
    out->assign(buffer, static_cast<size_t>(n));
    return true;
}

void GameAPIServer::scriptHttpRequest(const char* tag, const char* url, int handler) {
    std::string tagString;
    if (!makeTagString(handler, tag, &tagString)) return releaseHandler(handler);
    HttpClient::getInstance()->send(
        newRequest(this, tagString, url, HttpRequest::Type::Get, &GameAPIServer::onScriptRequestDone));
}

void GameAPIServer::scriptHTTPPostRequest(const char* tag, const char* url, const char* postData, int handler) {
    if (!postData) {
        engine::log("scriptHTTPPostRequest invalid post data");
        return;
    }
    std::string tagString;
    if (!makeTagString(handler, tag, &tagString)) return releaseHandler(handler);
    HttpRequest* r = newRequest(this, tagString, url, HttpRequest::Type::Post, &GameAPIServer::onScriptRequestDone);
    // The length comes from strlen, so the data sent ends at its first zero byte.
    r->setRequestData(postData, std::strlen(postData));
    HttpClient::getInstance()->send(r);
}

void GameAPIServer::scriptHttpRequest_encrypt(const char* tag, const char* url, const char* body, const char* key,
                                              int handler) {
    unsigned char mask[8];
    // Checked before anything is enciphered, because deriving the initial vector reads 8 key
    // bytes. Each refusal in this method releases the handler, as no request exists that would do
    // so later.
    if (!key || std::strlen(key) < api::kKeyBytes) {
        engine::log("scriptHttpRequest_encrypt: the key must have at least 8 bytes, request refused");
        return releaseHandler(handler);
    }
    if (!ivMask(mask)) {
        engine::log("scriptHttpRequest_encrypt: setting http_iv_mask is not 8 bytes, request refused");
        return releaseHandler(handler);
    }
    std::string tagString;
    if (!makeTagString(handler, tag, &tagString)) return releaseHandler(handler);
    std::string payload = body ? body : "";
    // Padding always adds 1 to 8 bytes: a body of 10 bytes becomes 16, one of 8 also becomes 16,
    // and an empty one becomes 8.
    api::encipherBody(&payload, key, mask);
    HttpRequest* r = newRequest(this, tagString, url, HttpRequest::Type::Post, &GameAPIServer::onScriptRequestDone);
    // Passed with its size, since enciphered bytes can contain zeros that would end a C string
    // early.
    r->setRequestData(payload.data(), payload.size());
    // The flag and the key stay with the request so that onScriptRequestDone can decipher the
    // reply.
    r->setEnciphered(true);
    r->setEncipherKey(key);
    HttpClient::getInstance()->send(r);
}

void GameAPIServer::scriptPushHttpRequest(const char* tag, const char* url, int handler) {
    sendPush(tag, url, handler, false);
}

void GameAPIServer::scriptPushHttpStream(const char* tag, const char* url, int handler) {
    sendPush(tag, url, handler, true);
}

void GameAPIServer::sendPush(const char* tag, const char* url, int handler, bool everyBatch) {
    std::string tagString;
    if (!makeTagString(handler, tag, &tagString)) return releaseHandler(handler);
    HttpRequest* r = HttpRequest::create();
    r->setUrl(url ? url : "");
    r->setTag(tagString);
    r->setResponseCallback(this, nullptr);  // the request keeps the service alive
    // A running transfer hands over each batch of complete objects with no
    // error text; only its end carries one.
    auto called = std::make_shared<bool>(false);
    // The flag lives behind a shared pointer so that copies of this callback see the same value; a
    // second hand-over must not reach a handler that is already released.
    r->setPushCallback([this, called, everyBatch](const std::string& t, const std::string& text, long code,
                                                  const std::string& e) {
        if (*called) return;  // released after its one call
        // With everyBatch, hand-overs with error texts "", "" and "done" give last = false, false,
        // true. Without it the first one is already the last. The end must therefore carry a
        // non-empty text even after a successful transfer, or a stream's handler would never be
        // released.
        const bool last = !everyBatch || !e.empty();
        *called = last;
        procPushResponse(t, text, code, e, last);
    });
    CCPushClient::getInstance()->send(r);
}

void GameAPIServer::scriptHttpRequestImage(const char* tag, const char* url, int handler) {
    std::string tagString;
    if (!makeTagString(handler, tag, &tagString)) return releaseHandler(handler);
    HttpClient::getInstance()->send(
        newRequest(this, tagString, url, HttpRequest::Type::Get, &GameAPIServer::onScriptRequestImageDone));
}

void GameAPIServer::closePushHttp() { CCPushClient::getInstance()->Close(); }

// These write static values of HttpClient, so they apply to the whole process and not to one
// service object.
void GameAPIServer::setHttpClientDefaultTimeoutForRead(int seconds) { HttpClient::default_timeout_for_read = seconds; }
void GameAPIServer::setHttpClientDefaultTimeoutForConnect(int seconds) {
    HttpClient::default_timeout_for_connect = seconds;
}

void GameAPIServer::onScriptRequestDone(HttpClient* client, HttpResponse* response) {
    HttpRequest* request = response->getHttpRequest();
    const std::string& tagString = request->getTag();
    int handler = 0;
    size_t colon = 0;
    if (!parseTagString(tagString, &handler, &colon)) {
        engine::log("onScriptRequestDone: tagStr invalid %s", tagString.c_str());
        return defaultScriptRequestDone(client, response);
    }
    // Undoes the sender's steps from the outside in: first the cipher, then the compression, whose
    // two marker bytes are visible only in the deciphered text.
    std::string body = takeBody(response);
    if (request->isEnciphered()) {
        unsigned char mask[8];
        const std::string& key = request->getEncipherKey();
        if (key.empty()) {
            engine::log("onScriptRequestDone: decrypt responseData error! key is empty!");
            return defaultScriptRequestDone(client, response);
        }
        // A missing mask or a key that is too short skips deciphering and is treated as bad
        // padding, so the script still gets its call through the default path.
        api::DecipherStatus status = ivMask(mask) && key.size() >= api::kKeyBytes
                                         ? api::decipherBody(&body, key.data(), mask)
                                         : api::DecipherStatus::BadPadding;
        // An empty body counts as BadLength too, so an enciphered request that failed without any
        // reply ends here, and the script sees the status code and error text with an empty body.
        if (status == api::DecipherStatus::BadLength) {
            engine::log("onScriptRequestDone: decrypt responseData error! data len invalid,should multi times 8!");
            return defaultScriptRequestDone(client, response);
        }
        if (status == api::DecipherStatus::BadPadding) {
            engine::log("onScriptRequestDone: decrypt responseData error! pad is incorrect!");
            return defaultScriptRequestDone(client, response);
        }
    }
    // Compression is recognised from the body itself, not from the request; a reply without the
    // marker goes on unchanged.
    if (api::isCompressedPayload(body)) {
        std::string inflated;
        int result = api::inflatePayload(body, &inflated);
        if (result != 0) {
            engine::log("onScriptRequestDone: uncompress responseData error! %d", result);
            return defaultScriptRequestDone(client, response);
        }
        body.swap(inflated);
    }
    callHandler(handler, tagString.substr(colon + 1), cString(std::move(body)), response->getResponseCode(),
                response->getErrorBuffer());
}

void GameAPIServer::defaultScriptRequestDone(HttpClient*, HttpResponse* response) {
    const std::string& tagString = response->getHttpRequest()->getTag();
    const char* s = tagString.c_str();
    // Parses the id on its own instead of using parseTagString, because a tag string without a
    // colon must still reach its handler here. With no usable id there is nothing to call or
    // release.
    if (*s < '0' || *s > '9') return;
    unsigned long id = std::strtoul(s, nullptr, 10);
    if (id == 0 || id > 0x7fffffff) return;
    size_t colon = tagString.find(':');
    std::string first = colon == std::string::npos ? "http_response_err" : tagString.substr(colon);
    callHandler(static_cast<int>(id), first, engine::String::create(""), response->getResponseCode(),
                response->getErrorBuffer());
}

void GameAPIServer::onScriptRequestImageDone(HttpClient*, HttpResponse* response) {
    const std::string& tagString = response->getHttpRequest()->getTag();
    int handler = 0;
    size_t colon = 0;
    if (!parseTagString(tagString, &handler, &colon)) {
        engine::log("onScriptRequestImageDone: tagStr invalid %s", tagString.c_str());
        return;
    }
    const std::vector<char>& data = response->getResponseData();
    engine::Image image;
    std::string error;
    // Opened before the texture is created so that it outlasts the inner pool of callHandler.
    engine::AutoreleasePool pool;
    engine::Texture2D* texture = nullptr;
    if (engine::decodeImage(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &image, &error)) {
        texture = engine::Texture2D::create();
        if (!texture->initWithImage(image)) texture = nullptr;
    }
    if (!texture) {
        // Nobody will call this handler any more: release it rather than
        // leave it to the end of the script state.
        engine::log("onScriptRequestImageDone: image not decoded (%s)", error.c_str());
        releaseHandler(handler);
        return;
    }
    callHandler(handler, tagString.substr(colon + 1), texture, response->getResponseCode(), response->getErrorBuffer());
}

void GameAPIServer::procPushResponse(const std::string& tagString, const std::string& body, long code,
                                     const std::string& error, bool lastCall) {
    int handler = 0;
    size_t colon = 0;
    if (!parseTagString(tagString, &handler, &colon)) {
        engine::log("procPushResponse: tagStr invalid %s", tagString.c_str());
        return;
    }
    // The body string is created before callHandler opens its own pool, so it needs this one to be
    // freed after each hand-over.
    engine::AutoreleasePool pool;
    callHandler(handler, tagString.substr(colon + 1), engine::String::create(body), code, error, lastCall);
}

GameAPIServer* GameAPI::Get() {
    // Created on first use, and again on the first call after Free, so a pointer from an earlier
    // Get should not be kept across Free.
    if (!g_server) {
        g_server = new GameAPIServer();  // owned here until Free
    }
    return g_server;
}

void GameAPI::Free() {
    if (!g_server) {
        VARN_ASSERT(false, "GameAPI::Free without an instance");
        return;
    }
    // Drops only the reference held here; requests still under way keep the service alive until
    // their callbacks are done.
    g_server->release();
    g_server = nullptr;
}
