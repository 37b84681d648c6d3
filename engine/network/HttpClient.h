#pragma once
// The engine's HTTP client: requests run on one worker thread (libcurl's
// multi interface, several transfers at once) and every completion is handed
// to the main thread, where it runs at the next scheduler tick. Nothing here
// ever calls a script off the main thread.
//
// Every reply is hostile: its body is bounded by the setting
// "http_max_reply_mb" (default 64; past it the transfer stops and the
// completion gets an error), bodies sent with a content encoding libcurl
// knows (gzip, deflate) arrive decoded, a body that arrives cut off or does
// not decode is an error, and redirects are limited (TransferOptions.h).
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/network/HttpRequest.h"

namespace engine {

class HttpClient {
public:
    static HttpClient* getInstance();
    // Stops the worker; transfers still running are abandoned and their
    // completions never run. Pending completions already handed to the
    // main thread still run.
    static void destroyInstance();
    // True while an instance (and so its worker) exists.
    static bool hasInstance();

    // Process-wide time-outs in seconds, read when each request starts:
    // a change applies to requests sent after it, never to running ones.
    static std::atomic<int> default_timeout_for_connect;
    static std::atomic<int> default_timeout_for_read;

    // Queues the request (retained until its completion has run).
    void send(HttpRequest* request);
    // Transfers queued or running on the worker.
    size_t pendingCount() const;

    // The reply limit in bytes of the setting "http_max_reply_mb", read
    // when each request is sent.
    static size_t maxReplyBytes();

private:
    HttpClient();
    ~HttpClient();
    void workerLoop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    struct Queued {
        HttpRequest* request;
        HttpResponse* response;  // rides along with its request
        size_t maxReply;
    };
    std::deque<Queued> queued_;
    std::atomic<size_t> inFlight_{0};
    bool stopping_ = false;
    void* multi_ = nullptr;  // CURLM*, used by the worker only
    std::thread worker_;
};

}  // namespace engine
