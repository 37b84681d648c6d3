#include "engine/network/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <vector>

#include "engine/base/MainThread.h"
#include "engine/profiler/Profiler.h"

namespace engine {

std::atomic<int> HttpClient::default_timeout_for_connect{15};
std::atomic<int> HttpClient::default_timeout_for_read{30};

namespace {
HttpClient* g_instance = nullptr;
constexpr int kMaxParallelTransfers = 16;

// One running transfer; owned by the worker until it ends.
struct Transfer {
    HttpRequest* request = nullptr;
    HttpResponse* response = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {0};
};

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<std::vector<char>*>(user);
    out->insert(out->end(), data, data + size * count);
    return size * count;
}

void configure(Transfer& t) {
    HttpRequest* r = t.request;
    CURL* c = t.easy;
    curl_easy_setopt(c, CURLOPT_URL, r->getUrl().c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(HttpClient::default_timeout_for_connect.load()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(HttpClient::default_timeout_for_read.load()));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t.response->responseData());
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, appendBody);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t.response->responseHeader());
    for (const auto& h : r->getHeaders()) t.headers = curl_slist_append(t.headers, h.c_str());
    if (t.headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, t.headers);
    const std::vector<char>& body = r->getRequestData();
    switch (r->getRequestType()) {
    case HttpRequest::Type::Get:
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        break;
    case HttpRequest::Type::Post:
    case HttpRequest::Type::Put:
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        if (r->getRequestType() == HttpRequest::Type::Put) curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    case HttpRequest::Type::Delete:
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    }
}

void finish(Transfer* t, CURLcode result) {
    long code = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
    HttpResponse* response = t->response;
    response->setResponseCode(code > 0 ? code : -1);
    bool ok = result == CURLE_OK && code >= 200 && code < 300;
    response->setSucceed(ok);
    if (result != CURLE_OK) {
        response->setErrorBuffer(t->error[0] ? t->error : curl_easy_strerror(result));
    } else if (!ok) {
        response->setErrorBuffer("HTTP status " + std::to_string(code));
    }
    curl_slist_free_all(t->headers);
    curl_easy_cleanup(t->easy);
    HttpRequest* request = t->request;
    delete t;
    // Reference counts are touched on the main thread only.
    runOnMainThread([request, response] {
        if (const HttpCompletion& done = request->getCompletion()) done(HttpClient::getInstance(), response);
        response->release();
        request->release();
    });
}
}  // namespace

HttpClient* HttpClient::getInstance() {
    if (!g_instance) {
        static bool curlReady = (curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK);
        (void)curlReady;
        g_instance = new HttpClient();
    }
    return g_instance;
}

void HttpClient::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

HttpClient::HttpClient() {
    multi_ = curl_multi_init();
    worker_ = std::thread(&HttpClient::workerLoop, this);
}

HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    wake_.notify_all();
    worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    request->retain();
    HttpResponse* response = HttpResponse::create(request);
    response->retain();
    // The response rides along with the request through the queue.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.push_back(request);
        pendingResponses_.push_back(response);
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    wake_.notify_one();
}

size_t HttpClient::pendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_.size() + inFlight_.load();
}

void HttpClient::workerLoop() {
    profiler::setThreadName("http");
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::vector<Transfer*> running;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (running.empty())
                wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
            if (stopping_) break;
            while (!queued_.empty() && running.size() < kMaxParallelTransfers) {
                auto* t = new Transfer();
                t->request = queued_.front();
                t->response = pendingResponses_.front();
                queued_.pop_front();
                pendingResponses_.pop_front();
                t->easy = curl_easy_init();
                curl_easy_setopt(t->easy, CURLOPT_PRIVATE, t);
                running.push_back(t);
                ++inFlight_;
                lock.unlock();
                configure(*t);
                curl_multi_add_handle(multi, t->easy);
                lock.lock();
            }
        }
        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            CURLcode result = msg->data.result;
            curl_multi_remove_handle(multi, t->easy);
            running.erase(std::find(running.begin(), running.end(), t));
            --inFlight_;
            finish(t, result);
        }
        if (!running.empty()) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    // Abandoned transfers: their objects go back to the main thread to be
    // released there, without running the completion.
    for (Transfer* t : running) {
        curl_multi_remove_handle(multi, t->easy);
        curl_slist_free_all(t->headers);
        curl_easy_cleanup(t->easy);
        HttpRequest* request = t->request;
        HttpResponse* response = t->response;
        delete t;
        runOnMainThread([request, response] {
            response->release();
            request->release();
        });
    }
    std::lock_guard<std::mutex> lock(mutex_);
    while (!queued_.empty()) {
        HttpRequest* request = queued_.front();
        HttpResponse* response = pendingResponses_.front();
        queued_.pop_front();
        pendingResponses_.pop_front();
        runOnMainThread([request, response] {
            response->release();
            request->release();
        });
    }
}

}  // namespace engine
