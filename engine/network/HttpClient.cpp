#include "engine/network/HttpClient.h"

#include <curl/curl.h>

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "engine/base/MainThread.h"
#include "engine/base/Settings.h"
#include "engine/network/ReplyDecoder.h"
#include "engine/network/TransferOptions.h"
#include "engine/profiler/Profiler.h"

namespace engine {

// Both limits are in seconds and are read when a transfer is configured, so a change affects later
// transfers and not running ones. They are atomic because the worker reads them.
std::atomic<int> HttpClient::default_timeout_for_connect{15};
std::atomic<int> HttpClient::default_timeout_for_read{30};

namespace {
HttpClient* g_instance = nullptr;
constexpr int kMaxParallelTransfers = 16;
constexpr long kDefaultMaxReplyMb = 64;
constexpr size_t kMaxHeaderBytes = 1u << 20;

// One running transfer; owned by the worker until it ends.
struct Transfer {
    HttpRequest* request = nullptr;
    HttpResponse* response = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    size_t maxReply = 0;
    std::string encoding;  // Content-Encoding of the last header block
    bool started = false;  // the first body byte arrived: the decoder runs
    ReplyDecoder decoder;
    ReplyDecoder::Status failure = ReplyDecoder::Status::Ok;
    char error[CURL_ERROR_SIZE] = {0};
};

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::vector<char>& body = t->response->responseData();
    const size_t n = size * count;
    if (!t->started) {
        t->started = true;
        t->failure = t->decoder.start(t->encoding, t->maxReply);
        // The body is held once: room for the announced length comes first
        // (the length on the wire, which a decoded body may pass).
        curl_off_t length = -1;
        if (t->failure == ReplyDecoder::Status::Ok &&
            curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
            if (static_cast<unsigned long long>(length) > t->maxReply && !t->decoder.decoding()) {
                t->failure = ReplyDecoder::Status::TooLarge;
            } else {
                try {
                    body.reserve(static_cast<size_t>(std::min<unsigned long long>(length, t->maxReply)));
                } catch (const std::bad_alloc&) {
                    t->failure = ReplyDecoder::Status::OutOfMemory;
                }
            }
        }
    }
    if (t->failure == ReplyDecoder::Status::Ok) t->failure = t->decoder.feed(data, n, &body);
    // Less than the chunk makes libcurl stop the transfer.
    return t->failure == ReplyDecoder::Status::Ok ? n : 0;
}

size_t appendHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::vector<char>& header = t->response->responseHeader();
    const size_t n = size * count;
    if (n > kMaxHeaderBytes - std::min(kMaxHeaderBytes, header.size())) {
        t->failure = ReplyDecoder::Status::TooLarge;
        return 0;
    }
    header.insert(header.end(), data, data + n);
    const std::string line(data, n);
    if (line.compare(0, 5, "HTTP/") == 0) t->encoding.clear();  // a new header block (after a 100)
    if (line.size() > 17 && strncasecmp(line.c_str(), "content-encoding:", 17) == 0) {
        std::string value = line.substr(17);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        if (!t->encoding.empty()) t->encoding += ',';
        t->encoding += value;
    }
    return n;
}

void configure(Transfer& t) {
    HttpRequest* r = t.request;
    CURL* c = t.easy;
    applyCommonTransferOptions(c);
    curl_easy_setopt(c, CURLOPT_URL, r->getUrl().c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(HttpClient::default_timeout_for_connect.load()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(HttpClient::default_timeout_for_read.load()));
    // Compressed replies are offered and decoded here (ReplyDecoder), so
    // that the decoded size is bounded and a cut-off stream is seen.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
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
    if (result == CURLE_OK && t->failure == ReplyDecoder::Status::Ok) t->failure = t->decoder.finish();
    bool ok = result == CURLE_OK && t->failure == ReplyDecoder::Status::Ok && code >= 200 && code < 300;
    response->setSucceed(ok);
    if (t->failure != ReplyDecoder::Status::Ok) {
        // What arrived of a reply that was refused is not handed on.
        std::vector<char>().swap(response->responseData());
        response->setErrorBuffer(t->failure == ReplyDecoder::Status::TooLarge
                                     ? "reply larger than " + std::to_string(t->maxReply >> 20) +
                                           " MB (setting http_max_reply_mb)"
                                     : std::string(ReplyDecoder::describe(t->failure)));
    } else if (result != CURLE_OK) {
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
        // The static runs curl's global setup once per process, even if the client is destroyed
        // and created again.
        static bool curlReady = (curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK);
        (void)curlReady;
        g_instance = new HttpClient();
    }
    return g_instance;
}

bool HttpClient::hasInstance() { return g_instance != nullptr; }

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
        // Set under the lock so that the worker cannot miss it between testing its condition and
        // going to sleep.
        stopping_ = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    wake_.notify_all();
    // Blocks until the worker has left its loop and emptied the queues. The multi handle may be
    // freed only after that.
    worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

size_t HttpClient::maxReplyBytes() {
    long mb = Settings::instance().getInt("http_max_reply_mb", kDefaultMaxReplyMb);
    if (mb <= 0) mb = kDefaultMaxReplyMb;
    // Within what a 32-bit address space can hold at all.
    const unsigned long long bytes = static_cast<unsigned long long>(std::min(mb, 2047l)) << 20;
    return static_cast<size_t>(std::min<unsigned long long>(bytes, SIZE_MAX / 2));
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    request->retain();
    HttpResponse* response = HttpResponse::create(request);
    response->retain();
    const size_t maxReply = maxReplyBytes();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.push_back(Queued{request, response, maxReply});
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
                t->request = queued_.front().request;
                t->response = queued_.front().response;
                t->maxReply = queued_.front().maxReply;
                queued_.pop_front();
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
        {
            // The work of the transfers (the waiting below is not work).
            profiler::Scope scope("transfers");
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
        HttpRequest* request = queued_.front().request;
        HttpResponse* response = queued_.front().response;
        queued_.pop_front();
        runOnMainThread([request, response] {
            response->release();
            request->release();
        });
    }
}

}  // namespace engine
