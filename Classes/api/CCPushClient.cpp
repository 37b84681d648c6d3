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
#include "engine/director/Director.h"
#include "engine/profiler/Profiler.h"
#include "engine/scheduler/Scheduler.h"

using engine::HttpRequest;
using engine::HttpResponse;

namespace {
const char* kDispatcherKey = "dispatchResponseCallbacks";
const char* kDisconnected = "pushclient disconnected!";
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

    std::mutex streamLock;
    std::string stream;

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
    size_t n = size * count;
    ctx->response->responseData().insert(ctx->response->responseData().end(), data, data + n);
    {
        std::lock_guard<std::mutex> lock(ctx->state->streamLock);
        ctx->state->stream.append(data, n);
    }
    requestDispatch(ctx->weak, ctx->state);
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
    {
        std::lock_guard<std::mutex> lock(state->responseLock);
        state->current = response;
    }
    char error[CURL_ERROR_SIZE] = {0};
    long code = -1;
    bool ok = false;
    {
        CURLRaii transfer;
        state->closeRequested = false;
        state->transferRunning = true;
        if (CURL* c = transfer.curl) {
            TransferContext ctx{state.get(), state, response, c};
            curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
            curl_easy_setopt(c, CURLOPT_TIMEOUT, CCPushClient::kTotalTimeout);
            curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, CCPushClient::kConnectTimeout);
            curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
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
            long status = 0;
            if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status > 0) code = status;
        }
        state->transferRunning = false;
    }
    std::string text = (ok || !error[0]) ? kDisconnected : error;
    {
        std::lock_guard<std::mutex> lock(state->responseLock);
        response->setResponseCode(code);
        response->setSucceed(ok);
        response->setErrorBuffer(text);
        state->current = nullptr;
        // The client is gone (it emptied the finished responses before this
        // lock was free again): nobody will dispatch this one.
        if (state->quit) {
            releaseOnMainThread(request, response);
            return;
        }
        state->responses.push_back(response);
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
        runTransfer(state, next.first, next.second);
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
    std::lock_guard<std::mutex> lock(state_->responseLock);
    for (HttpResponse* r : state_->responses) {
        r->getHttpRequest()->release();
        r->release();
    }
    state_->responses.clear();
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
            arrived = !state_->stream.empty();
        }
        if (arrived) procPushResponseData(current);
        current->release();
        scheduler_->pauseTarget(this);
        return;
    }
    if (pending_ <= 0) scheduler_->pauseTarget(this);
}

void CCPushClient::procPushResponseData(HttpResponse* response) {
    std::string text;
    {
        std::lock_guard<std::mutex> lock(state_->streamLock);
        text = api::takeCompleteObjects(&state_->stream);
    }
    long code;
    std::string error;
    {
        std::lock_guard<std::mutex> lock(state_->responseLock);
        code = response->getResponseCode();
        error = response->getErrorBuffer();
    }
    HttpRequest* request = response->getHttpRequest();
    if (const engine::PushCompletion& done = request->getPushCallback()) done(request->getTag(), text, code, error);
}
