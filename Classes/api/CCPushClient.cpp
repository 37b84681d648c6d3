#include "api/CCPushClient.h"
#include "api/PushStream.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Settings.h"
#include "engine/network/TransferOptions.h"
#include "engine/director/Director.h"
#include "engine/profiler/Profiler.h"
#include "engine/scheduler/Scheduler.h"

using engine::HttpRequest;
using engine::HttpResponse;

namespace {
const char* kDispatcherKey = "dispatchResponseCallbacks";
const char* kDisconnected = "pushclient disconnected!";
constexpr long kDefaultMaxPartialKb = 1024;
CCPushClient* g_instance = nullptr;
std::atomic<int> g_pushThreads{0};

// Hands a request and its response back to the main thread to be released
// there (reference counts change on the main thread only).
void releaseOnMainThread(HttpRequest* request, HttpResponse* response) {
    engine::runOnMainThread([request, response] {
        response->release();
        request->release();
    });
}
}  // namespace

// Shared by the client and its push thread; the thread keeps it alive after
// the client is gone. No code holds two of its locks at once.
struct PushChannelState {
    std::atomic<bool> quit{false};

    std::mutex requestLock;
    std::deque<std::pair<HttpRequest*, HttpResponse*>> requests;

    // Guards the finished responses, the current response and the result
    // fields of a response as it finishes.
    std::mutex responseLock;
    std::deque<HttpResponse*> responses;
    HttpResponse* current = nullptr;

    // The stream of each transfer not yet handed over to its end, oldest
    // first: a transfer that starts while the last one's end waits for the
    // main thread never mixes its bytes into it.
    std::mutex streamLock;
    std::deque<std::pair<HttpResponse*, api::PushStreamSplitter>> streams;

    api::PushStreamSplitter* streamOf(HttpResponse* response) {
        for (auto& s : streams)
            if (s.first == response) return &s.second;
        return nullptr;
    }
    void dropStream(HttpResponse* response) {
        for (auto it = streams.begin(); it != streams.end(); ++it)
            if (it->first == response) {
                streams.erase(it);
                return;
            }
    }

    std::mutex sleepLock;
    std::condition_variable wake;

    std::atomic<bool> transferRunning{false};
    std::atomic<bool> closeRequested{false};
    std::atomic<bool> resumePosted{false};
};

namespace {
// Owns the easy handle and header list of one transfer.
struct CURLRaii {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    ~CURLRaii() {
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
};

struct TransferContext {
    PushChannelState* state;
    std::weak_ptr<PushChannelState> weak;
    HttpResponse* response;
    CURL* curl;
    bool overLimit = false;  // the stream held too much without a complete object
};

// Asks the main thread to resume the dispatcher (at most one request in flight).
void requestDispatch(const std::weak_ptr<PushChannelState>& weak, PushChannelState* state) {
    if (state->resumePosted.exchange(true)) return;
    engine::runOnMainThread([weak] {
        auto s = weak.lock();
        if (!s) return;
        s->resumePosted = false;
        if (g_instance && !g_instance->isDispatcherPaused()) return;
        if (g_instance) g_instance->resumeDispatcher();
    });
}

size_t onStreamData(char* data, size_t size, size_t count, void* user) {
    auto* ctx = static_cast<TransferContext*>(user);
    const size_t n = size * count;
    bool complete = false;
    {
        std::lock_guard<std::mutex> lock(ctx->state->streamLock);
        api::PushStreamSplitter* stream = ctx->state->streamOf(ctx->response);
        if (!stream || !stream->feed(data, n)) {
            ctx->overLimit = true;
            return 0;  // libcurl stops the transfer
        }
        complete = stream->hasComplete();
    }
    // Only a complete object is worth a hand-over while the stream runs.
    if (complete) requestDispatch(ctx->weak, ctx->state);
    return n;
}

size_t onHeaderData(char* data, size_t size, size_t count, void* user) {
    auto* response = static_cast<HttpResponse*>(user);
    response->responseHeader().insert(response->responseHeader().end(), data, data + size * count);
    return size * count;
}

// Runs on the push thread, inside the transfer: the only place where the
// running handle may be changed. A close gives the transfer one more second,
// so it ends with libcurl's own time-out.
int onTransferProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* ctx = static_cast<TransferContext*>(user);
    if (ctx->state->quit) return 1;
    if (ctx->state->closeRequested.exchange(false)) {
        curl_off_t elapsedUs = 0;
        curl_easy_getinfo(ctx->curl, CURLINFO_TOTAL_TIME_T, &elapsedUs);
        if (curl_easy_setopt(ctx->curl, CURLOPT_TIMEOUT_MS, static_cast<long>(elapsedUs / 1000 + 1000)) != CURLE_OK)
            engine::log("can't close http pushclient!");
    }
    return 0;
}

bool perform(CURL* c, HttpRequest* request) {
    const std::vector<char>& body = request->getRequestData();
    switch (request->getRequestType()) {
    case HttpRequest::Type::Get:
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        break;
    case HttpRequest::Type::Post:
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        break;
    case HttpRequest::Type::Put:
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        break;
    case HttpRequest::Type::Delete:
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "DELETE");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        break;
    }
    return curl_easy_perform(c) == CURLE_OK;
}

void runTransfer(const std::shared_ptr<PushChannelState>& state, HttpRequest* request, HttpResponse* response) {
    long maxPartialKb = engine::Settings::instance().getInt("push_max_partial_kb", kDefaultMaxPartialKb);
    if (maxPartialKb <= 0) maxPartialKb = kDefaultMaxPartialKb;
    {
        std::lock_guard<std::mutex> lock(state->streamLock);
        state->streams.emplace_back(response, api::PushStreamSplitter(static_cast<size_t>(maxPartialKb) << 10));
    }
    {
        std::lock_guard<std::mutex> lock(state->responseLock);
        state->current = response;
    }
    char error[CURL_ERROR_SIZE] = {0};
    long code = -1;
    bool ok = false;
    bool overLimit = false;
    bool abandoned = false;
    {
        CURLRaii transfer;
        state->closeRequested = false;
        state->transferRunning = true;
        if (CURL* c = transfer.curl) {
            TransferContext ctx{state.get(), state, response, c};
            engine::applyCommonTransferOptions(c);
            curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
            curl_easy_setopt(c, CURLOPT_TIMEOUT, CCPushClient::kTotalTimeout);
            curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, CCPushClient::kConnectTimeout);
            for (const auto& h : request->getHeaders()) transfer.headers = curl_slist_append(transfer.headers, h.c_str());
            if (transfer.headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, transfer.headers);
            curl_easy_setopt(c, CURLOPT_URL, request->getUrl().c_str());
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onStreamData);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &ctx);
            curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeaderData);
            curl_easy_setopt(c, CURLOPT_HEADERDATA, response);
            curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onTransferProgress);
            curl_easy_setopt(c, CURLOPT_XFERINFODATA, &ctx);
            ok = perform(c, request);
            overLimit = ctx.overLimit;
            long status = 0;
            if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status > 0) code = status;
        }
        state->transferRunning = false;
    }
    std::string text = overLimit ? "push stream: more than " + std::to_string(maxPartialKb) +
                                       " KB without a complete object (setting push_max_partial_kb)"
                   : (ok || !error[0]) ? kDisconnected
                                       : error;
    {
        std::lock_guard<std::mutex> lock(state->responseLock);
        response->setResponseCode(code);
        response->setSucceed(ok);
        response->setErrorBuffer(text);
        state->current = nullptr;
        // The client is gone (it emptied the finished responses before this
        // lock was free again): nobody will dispatch this one.
        abandoned = state->quit;
        if (!abandoned) state->responses.push_back(response);
    }
    if (abandoned) {
        {
            std::lock_guard<std::mutex> streams(state->streamLock);
            state->dropStream(response);
        }
        releaseOnMainThread(request, response);
        return;
    }
    requestDispatch(state, state.get());
}

void pushThreadLoop(std::shared_ptr<PushChannelState> state) {
    engine::profiler::setThreadName("push");
    struct Counted {  // counted up when the thread is made
        ~Counted() { --g_pushThreads; }
    } counted;
    while (!state->quit) {
        std::pair<HttpRequest*, HttpResponse*> next{nullptr, nullptr};
        {
            std::lock_guard<std::mutex> lock(state->requestLock);
            if (!state->requests.empty()) {
                next = state->requests.front();
                state->requests.pop_front();
            }
        }
        if (!next.first) {
            std::unique_lock<std::mutex> sleep(state->sleepLock);
            state->wake.wait(sleep, [&] {
                std::lock_guard<std::mutex> lock(state->requestLock);
                return state->quit || !state->requests.empty();
            });
            continue;
        }
        {
            engine::profiler::Scope scope("push request");
            runTransfer(state, next.first, next.second);
        }
    }
    // What is left goes back to the main thread to be released there.
    std::lock_guard<std::mutex> lock(state->requestLock);
    for (auto& item : state->requests) releaseOnMainThread(item.first, item.second);
    state->requests.clear();
}
}  // namespace

CCPushClient* CCPushClient::getInstance() {
    if (!g_instance) {
        static bool curlReady = (curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK);
        (void)curlReady;
        g_instance = new CCPushClient();
    }
    return g_instance;
}

void CCPushClient::destroyInstance() {
    if (!g_instance) return;
    CCPushClient* client = g_instance;
    client->release();
}

CCPushClient::CCPushClient()
    : state_(std::make_shared<PushChannelState>()), scheduler_(engine::Director::getInstance()->getScheduler()) {
    scheduler_->retain();
    scheduler_->schedule(
        this, kDispatcherKey, [this](float dt) { dispatchResponseCallbacks(dt); }, 0,
        engine::Scheduler::kRepeatForever, 0, false);
    scheduler_->pauseTarget(this);
}

void CCPushClient::resumeDispatcher() { scheduler_->resumeTarget(this); }

CCPushClient::~CCPushClient() {
    scheduler_->unschedule(this, kDispatcherKey);
    scheduler_->release();
    {
        // Under the sleep lock: the push thread cannot be between its check
        // of `quit` and its wait, where it would miss the wake-up.
        std::lock_guard<std::mutex> sleep(state_->sleepLock);
        state_->quit = true;
        state_->wake.notify_all();
    }
    // Finished responses nobody will dispatch any more.
    std::deque<HttpResponse*> finished;
    {
        std::lock_guard<std::mutex> lock(state_->responseLock);
        finished.swap(state_->responses);
    }
    {
        std::lock_guard<std::mutex> streams(state_->streamLock);
        for (HttpResponse* r : finished) state_->dropStream(r);
    }
    for (HttpResponse* r : finished) {
        r->getHttpRequest()->release();
        r->release();
    }
    if (g_instance == this) g_instance = nullptr;
}

int CCPushClient::runningThreadCount() { return g_pushThreads; }

void CCPushClient::lazyInitThreadSemphore() {
    if (threadStarted_) return;
    threadStarted_ = true;
    ++g_pushThreads;
    std::thread(pushThreadLoop, state_).detach();
}

void CCPushClient::send(HttpRequest* request) {
    lazyInitThreadSemphore();
    if (!request) return;
    ++pending_;
    request->retain();
    // Made here so that reference counts only change on the main thread.
    HttpResponse* response = HttpResponse::create(request);
    response->retain();
    response->setResponseCode(0);
    {
        std::lock_guard<std::mutex> lock(state_->requestLock);
        state_->requests.emplace_back(request, response);
    }
    std::lock_guard<std::mutex> sleep(state_->sleepLock);
    state_->wake.notify_one();
}

void CCPushClient::Close() {
    if (state_->transferRunning) state_->closeRequested = true;
}

bool CCPushClient::isDispatcherPaused() const { return scheduler_->isTargetPaused(this); }

void CCPushClient::dispatchResponseCallbacks(float) {
    // Finished transfers first, oldest first: a transfer that started since
    // is never handed over before the one ahead of it has ended.
    HttpResponse* finished = nullptr;
    HttpResponse* current = nullptr;
    {
        std::lock_guard<std::mutex> lock(state_->responseLock);
        if (!state_->responses.empty()) {
            finished = state_->responses.front();
            state_->responses.pop_front();
        } else if ((current = state_->current)) {
            current->retain();  // main thread: safe; the push thread never releases it
        }
    }
    if (finished) {
        --pending_;
        procPushResponseData(finished);
        finished->getHttpRequest()->release();
        finished->release();
        if (pending_ <= 0) scheduler_->pauseTarget(this);
        return;
    }
    if (current) {
        // A running transfer is handed over only for data that arrived: the
        // first hand-over is the one a script sees, and an empty one would
        // take the place of the transfer's real answer.
        bool arrived;
        {
            std::lock_guard<std::mutex> lock(state_->streamLock);
            api::PushStreamSplitter* stream = state_->streamOf(current);
            arrived = stream && stream->hasComplete();
        }
        if (arrived) procPushResponseData(current);
        current->release();
        scheduler_->pauseTarget(this);
        return;
    }
    if (pending_ <= 0) scheduler_->pauseTarget(this);
}

void CCPushClient::procPushResponseData(HttpResponse* response) {
    long code;
    std::string error;
    {
        std::lock_guard<std::mutex> lock(state_->responseLock);
        code = response->getResponseCode();
        error = response->getErrorBuffer();
    }
    // A finished transfer (it always carries an error text) hands over the
    // rest of its stream; a running one its complete objects.
    std::string text;
    {
        std::lock_guard<std::mutex> lock(state_->streamLock);
        if (api::PushStreamSplitter* stream = state_->streamOf(response)) {
            text = error.empty() ? stream->takeComplete() : stream->takeRest();
            if (!error.empty()) state_->dropStream(response);
        }
    }
    HttpRequest* request = response->getHttpRequest();
    if (const engine::PushCompletion& done = request->getPushCallback()) done(request->getTag(), text, code, error);
}
