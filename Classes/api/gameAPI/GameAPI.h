#pragma once
// Scripts talk to the game server through GameAPIServer: each request names
// a tag and a handler; the reply arrives on the main thread and the handler
// is called exactly once with (tag, body, status code, error text), then
// released. GameAPI holds the one server.
#include <string>

#include "engine/base/Ref.h"

namespace engine {
class HttpClient;
class HttpResponse;
}

class GameAPIServer : public engine::Ref {
public:
    static GameAPIServer* create();

    virtual bool init() { return true; }
    virtual void shutdown() {}

    void scriptHttpRequest(const char* tag, const char* url, int handler);
    void scriptHTTPPostRequest(const char* tag, const char* url, const char* postData, int handler);
    void scriptHttpRequest_encrypt(const char* tag, const char* url, const char* body, const char* key, int handler);
    // The handler runs at most once: with the first hand-over of the
    // transfer (its first complete objects, or its end).
    void scriptPushHttpRequest(const char* tag, const char* url, int handler);
    // The handler runs for every hand-over of the transfer (each batch of
    // complete objects with code 0 and no error text, then the end with the
    // status and an error text) and is released after the end.
    void scriptPushHttpStream(const char* tag, const char* url, int handler);
    void scriptHttpRequestImage(const char* tag, const char* url, int handler);
    void closePushHttp();
    static void setHttpClientDefaultTimeoutForRead(int seconds);
    static void setHttpClientDefaultTimeoutForConnect(int seconds);

    // Completions (main thread).
    void onScriptRequestDone(engine::HttpClient* client, engine::HttpResponse* response);
    void onScriptRequestImageDone(engine::HttpClient* client, engine::HttpResponse* response);
    void defaultScriptRequestDone(engine::HttpClient* client, engine::HttpResponse* response);
    // `lastCall`: release the handler after this call.
    void procPushResponse(const std::string& tagString, const std::string& body, long code, const std::string& error,
                          bool lastCall = true);

    // The tag string "%u:%s" of a handler and a script tag; false (with a
    // log line) when it would not fit in 255 characters.
    static bool makeTagString(int handler, const char* tag, std::string* out);

protected:
    friend class GameAPI;
    void sendPush(const char* tag, const char* url, int handler, bool everyBatch);
    GameAPIServer() = default;
};

class GameAPI {
public:
    static GameAPIServer* Get();
    static void Free();
};
