/*
 * Runs WebSocket clients by passing messages between the main thread and one worker that drives
 * libwebsockets. A socket call checks its own state, then queues a Request; the worker is woken,
 * takes the queue and acts on the Connection. Events travel back through post, which runs the
 * matching deliver method on the main thread, where the state is checked again because a close and
 * an event can cross. The mutex guards the queue and the service's start and stop, while
 * Connection fields need no lock as long as each side keeps to its own. A request starts the
 * worker when none is running.
 */
#include "engine/network/WebSocket.h"

#include <libwebsockets.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Settings.h"
#include "engine/profiler/Profiler.h"

namespace engine {

namespace wsdetail {

struct Outgoing {
    std::string data;
    bool binary = false;
};

// One connection, shared by the socket (main thread) and the network
// thread. Fields are owned by one side each, as marked; requests travel
// through the service's queue.
struct Connection {
    // fixed at creation
    std::string host, path, protocols;
    int port = 0;
    bool tls = false;

    // main thread only: the socket, null once it is gone
    WebSocket* owner = nullptr;

    // network thread only
    lws* wsi = nullptr;
    bool established = false;
    bool closeRequested = false;  // by our side: send the close frame when writable
    bool abandoned = false;       // closed while connecting: report no error
    // Set once the close has been posted, or when the owner is gone; reportClose and reportBroken
    // then post nothing.
    bool closeReported = false;
    // 1006 stands until a close from either side supplies another code, which is how reportBroken
    // tells a lost link from a closed one.
    int closeCode = 1006;
    std::string closeReason;
    std::deque<Outgoing> outgoing;
    std::string incoming;
    bool incomingBinary = false;
};

}  // namespace wsdetail

namespace {

using wsdetail::Connection;

// --- the main-thread side of a report -----------------------------------------------------

// Reports go through the main-thread queue; a socket that is gone by then
// hears nothing.
template <class F>
void post(const std::shared_ptr<Connection>& c, F deliver) {
    // The owner is read inside the task, on the same thread that clears it, so the destructor
    // cannot run between the check and the call. The captured shared pointer keeps the Connection
    // alive until the task has run.
    runOnMainThread([c, deliver]() {
        if (WebSocket* socket = c->owner) deliver(socket);
    });
}

// --- the network thread ---------------------------------------------------------------------

struct Request {
    enum Kind { Connect, Send, Close, Drop } kind;
    std::shared_ptr<Connection> connection;
    std::string data;
    bool binary = false;
    int code = 1000;
};

int serviceCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);

// The entry with a null name ends the table, as lws requires. The per-session size is 0 because
// the state of a connection lives in its Connection.
const lws_protocols kProtocols[] = {
    {"varn-websocket", serviceCallback, 0, 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

class Service {
public:
    static Service& instance() {
        static Service service;
        return service;
    }

    // Starts the worker if needed, queues the request and wakes the worker. With a context,
    // lws_cancel_service breaks its wait and leads to takeRequests; without one the worker sleeps
    // on ready_. The queue keeps its order, so a socket's Connect is taken before its Sends.
    void request(Request r) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!running_) start(lock);
        queue_.push_back(std::move(r));
        if (context_) lws_cancel_service(context_);
        else ready_.notify_all();
    }

    void stop() {
        std::thread worker;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!running_) return;
            stopping_ = true;
            if (context_) lws_cancel_service(context_);
            ready_.notify_all();
            // The thread object is moved out so that the join happens without the lock. The worker
            // takes mutex_ on each turn of its loop and again on its way out, so joining under the
            // lock would deadlock.
            worker = std::move(thread_);
        }
        if (worker.joinable()) worker.join();
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        stopping_ = false;
        queue_.clear();
    }

    size_t liveConnections() const { return liveCount_.load(); }

    // network thread
    int callback(lws* wsi, lws_callback_reasons reason, void* in, size_t len);

private:
    Service() = default;
    ~Service() { stop(); }

    // Called with the lock held; waits until the thread has its context.
    void start(std::unique_lock<std::mutex>& lock) {
        running_ = true;
        contextReady_ = false;
        thread_ = std::thread([this] {
            profiler::setThreadName("websocket");
            run();
        });
        // The wait releases the lock, which the worker needs to publish its context. contextReady_
        // is set even when no context could be created, so a failure does not leave the caller
        // waiting.
        ready_.wait(lock, [this] { return contextReady_; });
        // The first context initialised OpenSSL, which registered its own
        // clean-up at exit. Ours, registered after it, runs before it: the
        // context goes while OpenSSL is still there to free its TLS state
        // (the static's destructor, registered earlier, would run too late).
        static const bool stopAtExit = std::atexit([] { Service::instance().stop(); }) == 0;
        (void)stopAtExit;
    }

    void run();
    void takeRequests();
    void connect(const std::shared_ptr<Connection>& c);
    void reportClose(const std::shared_ptr<Connection>& c);
    void reportBroken(const std::shared_ptr<Connection>& c);
    int writeNext(const std::shared_ptr<Connection>& c);
    std::shared_ptr<Connection> connectionOf(lws* wsi);

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Request> queue_;
    lws_context* context_ = nullptr;
    std::thread thread_;
    bool running_ = false;
    bool contextReady_ = false;
    bool stopping_ = false;

    // network thread only
    std::unordered_map<Connection*, std::shared_ptr<Connection>> live_;
    // A copy of live_.size() that other threads may read, since the map itself belongs to the
    // network thread.
    std::atomic<size_t> liveCount_{0};
    // A member rather than a local of connect, because lws keeps the pointer to it for as long as
    // the connection lives.
    lws_retry_bo_t retry_{};
    bool destroying_ = false;  // the context goes: connections end by our hand
    size_t maxMessage_ = 16u << 20;
    std::string caFile_;
    std::vector<unsigned char> buffer_;  // a message with the room lws needs before it
};

int serviceCallback(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t len) {
    return Service::instance().callback(wsi, reason, in, len);
}

// Trailing line breaks are stripped, so "failed\r\n" is logged as "failed".
void lwsLog(int level, const char* line) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    log("websocket: %s%s", level == LLL_ERR ? "error: " : "", text.c_str());
}

// The worker's whole life: read the settings, create and publish the context, serve until
// stopping_ is set, then tear down. A changed setting takes effect only after a stop and a new
// start.
void Service::run() {
    Settings& settings = Settings::instance();
    maxMessage_ = static_cast<size_t>(settings.getInt("websocket_max_message", 16l << 20));
    retry_.secs_since_valid_ping = static_cast<uint16_t>(settings.getInt("websocket_ping_interval", 30));
    retry_.secs_since_valid_hangup = static_cast<uint16_t>(settings.getInt("websocket_hangup_timeout", 60));
    caFile_ = settings.getString("websocket_ca_file");
    struct stat st;
    // The setting wins; this bundle is used only when the setting is empty and the file exists.
    // With neither, the CA path in info stays null.
    if (caFile_.empty() && stat("/etc/ssl/certs/ca-certificates.crt", &st) == 0)
        caFile_ = "/etc/ssl/certs/ca-certificates.crt";

    lws_set_log_level(LLL_ERR, lwsLog);
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = kProtocols;
    info.gid = -1;
    info.uid = -1;
    info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    if (!caFile_.empty()) info.client_ssl_ca_filepath = caFile_.c_str();
    lws_context* context = lws_create_context(&info);
    if (!context) log("websocket: the network service did not start");
    {
        // Both fields change under one lock, so the caller waiting in start sees the flag and the
        // context together.
        std::lock_guard<std::mutex> lock(mutex_);
        context_ = context;
        contextReady_ = true;
    }
    ready_.notify_all();

    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
        }
        if (!context) {
            // No service: every request fails at once.
            takeRequests();
            std::unique_lock<std::mutex> lock(mutex_);
            // Takes the place of the wait inside lws_service. The predicate looks at the queue
            // under the lock, so a request added just after takeRequests is not slept through.
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            continue;
        }
        // Returns after network activity, a timer or lws_cancel_service. Queued requests are
        // handled inside this call, by the EVENT_WAIT_CANCELLED callback.
        lws_service(context, 0);
    }
    {
        // Cleared before the context is destroyed, so that request or stop on another thread
        // cannot call lws_cancel_service on a dying context.
        std::lock_guard<std::mutex> lock(mutex_);
        context_ = nullptr;
    }
    // Each connection still open is reported closed (1006) as it goes.
    destroying_ = true;
    // This call runs the final callbacks of the connections still open, and they look themselves
    // up in live_; the map is therefore cleared only afterwards.
    if (context) lws_context_destroy(context);
    destroying_ = false;
    live_.clear();
    liveCount_ = 0;
}

// The pointer stored in the wsi is used only as a key and is not dereferenced, so one whose
// Connection has left live_ simply gives null.
std::shared_ptr<Connection> Service::connectionOf(lws* wsi) {
    auto* raw = static_cast<Connection*>(lws_get_opaque_user_data(wsi));
    if (!raw) return nullptr;
    auto it = live_.find(raw);
    return it == live_.end() ? nullptr : it->second;
}

// Posts the close at most once per connection. Code and reason are copied first, because the task
// runs on the main thread and must not read fields the network thread owns.
void Service::reportClose(const std::shared_ptr<Connection>& c) {
    if (c->closeReported) return;
    c->closeReported = true;
    const int code = c->closeCode;
    const std::string reason = c->closeReason;
    post(c, [code, reason](WebSocket* s) { s->deliverClose(code, reason); });
}

// An open connection that ends with neither side's close frame broke (the
// peer vanished, the link went silent): the socket hears an error first.
void Service::reportBroken(const std::shared_ptr<Connection>& c) {
    // No error is posted if the close was already reported, the connection never opened, our side
    // asked for the close, a close code came from the peer, or the whole service is stopping.
    if (c->closeReported || !c->established || c->closeRequested || c->closeCode != 1006 || destroying_) return;
    post(c, [](WebSocket* s) { s->deliverError("the connection was lost"); });
}

void Service::connect(const std::shared_ptr<Connection>& c) {
    if (!context_) {
        post(c, [](WebSocket* s) { s->deliverError("the network service is not running"); });
        reportClose(c);
        return;
    }
    // Registered before lws is called: callbacks can run inside lws_client_connect_via_info, and
    // connectionOf finds only what is in live_.
    live_[c.get()] = c;
    liveCount_ = live_.size();
    lws_client_connect_info ci;
    std::memset(&ci, 0, sizeof ci);
    ci.context = context_;
    ci.address = c->host.c_str();
    ci.port = c->port;
    ci.path = c->path.c_str();
    ci.host = c->host.c_str();
    ci.origin = c->host.c_str();
    ci.protocol = c->protocols.empty() ? nullptr : c->protocols.c_str();
    ci.ssl_connection = c->tls ? LCCSCF_USE_SSL : 0;
    ci.local_protocol_name = kProtocols[0].name;
    ci.opaque_user_data = c.get();
    ci.retry_and_idle_policy = &retry_;
    // lws stores the handle here early in the attempt, so a Close taken during the handshake has a
    // wsi to act on.
    ci.pwsi = &c->wsi;
    // The error callback may already have run inside the call and reported the failure;
    // closeReported then prevents a second error.
    if (!lws_client_connect_via_info(&ci) && !c->closeReported) {
        // Failed before any callback could tell.
        c->wsi = nullptr;
        post(c, [](WebSocket* s) { s->deliverError("cannot start the connection"); });
        reportClose(c);
        live_.erase(c.get());
        liveCount_ = live_.size();
    }
}

// Writes the first queued message (lws keeps what the socket cannot take
// yet and asks for no write until it has gone); -1 when the connection broke.
int Service::writeNext(const std::shared_ptr<Connection>& c) {
    // The caller must make sure that outgoing is not empty.
    wsdetail::Outgoing& next = c->outgoing.front();
    // lws puts the frame header into the LWS_PRE bytes in front of the payload, so the payload
    // starts that far into the buffer. A 5-byte text needs LWS_PRE + 5 bytes.
    buffer_.resize(LWS_PRE + next.data.size());
    std::memcpy(buffer_.data() + LWS_PRE, next.data.data(), next.data.size());
    const int written = lws_write(c->wsi, buffer_.data() + LWS_PRE, next.data.size(),
                                  next.binary ? LWS_WRITE_BINARY : LWS_WRITE_TEXT);
    if (written < static_cast<int>(next.data.size())) return -1;
    c->outgoing.pop_front();
    // One message goes out per call. Another writable event is requested while messages remain,
    // and also when a close is pending, because the close frame is sent from that event once the
    // queue is empty.
    if (!c->outgoing.empty() || c->closeRequested) lws_callback_on_writable(c->wsi);
    return 0;
}

void Service::takeRequests() {
    std::deque<Request> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the swap is locked, so callers of request do not wait for network work. Requests
        // that arrive meanwhile form the next batch.
        batch.swap(queue_);
    }
    for (Request& r : batch) {
        const std::shared_ptr<Connection>& c = r.connection;
        switch (r.kind) {
            case Request::Connect: connect(c); break;
            case Request::Send:
                // A message that reaches the worker after the connection has gone or begun to
                // close is dropped; send has already returned true by then, so true means queued
                // and not sent.
                if (c->wsi && c->established && !c->closeRequested) {
                    c->outgoing.push_back({std::move(r.data), r.binary});
                    // A size of 1 means nothing is queued ahead, so writing at once keeps the
                    // order. Behind older messages, or with a choked pipe, the message waits for
                    // the writable callback.
                    if (c->outgoing.size() == 1 && !lws_send_pipe_choked(c->wsi)) {
                        // The socket can take it now: no wait for the next writable round.
                        if (writeNext(c) < 0) lws_set_timeout(c->wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
                    } else {
                        lws_callback_on_writable(c->wsi);
                    }
                }
                break;
            case Request::Close:
            case Request::Drop:
                if (r.kind == Request::Drop) c->closeReported = true;  // nobody left to tell
                // The first close request fixes the code and reason. A Drop that follows a Close
                // has done its work above, by silencing the reports.
                if (c->closeRequested) break;
                c->closeRequested = true;
                c->closeCode = r.code;
                c->closeReason = r.data;
                if (!c->wsi) break;
                if (c->established) {
                    // Messages queued earlier still go out first: the writable callback sends the
                    // close frame only when outgoing is empty.
                    lws_callback_on_writable(c->wsi);
                } else {
                    c->abandoned = true;
                    c->closeCode = 1006;
                    c->closeReason.clear();
                    // No close frame can be sent before the handshake is done, so the attempt is
                    // killed. The async form leaves that to the lws loop, so the wsi is not
                    // destroyed inside this call.
                    lws_set_timeout(c->wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
                }
                break;
        }
    }
}

int Service::callback(lws* wsi, lws_callback_reasons reason, void* in, size_t len) {
    profiler::Scope scope("websocket event");
    // This event is a wake-up of the service and not news of a connection, so it is handled before
    // the lookup, which would find nothing and return.
    if (reason == LWS_CALLBACK_EVENT_WAIT_CANCELLED) {
        takeRequests();
        return 0;
    }
    // This local reference keeps the Connection alive to the end of the call, even after
    // WSI_DESTROY has erased it from live_.
    std::shared_ptr<Connection> c = wsi ? connectionOf(wsi) : nullptr;
    if (!c) return 0;
    switch (reason) {
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            c->established = true;
            if (c->closeRequested) {  // closed while the handshake finished
                lws_callback_on_writable(wsi);
                break;
            }
            post(c, [](WebSocket* s) { s->deliverOpen(); });
            break;

        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR: {
            // Text with a length is copied by that length, text without one is read up to its
            // null, and without text a fixed message is used.
            const std::string error = in && len ? std::string(static_cast<const char*>(in), len)
                                      : in      ? std::string(static_cast<const char*>(in))
                                                : std::string("connection failed");
            c->closeCode = 1006;
            c->closeReason.clear();
            if (!c->abandoned && !c->closeReported)
                post(c, [error](WebSocket* s) { s->deliverError(error); });
            reportClose(c);
            break;
        }

        case LWS_CALLBACK_CLIENT_RECEIVE: {
            if (c->closeRequested) break;
            if (lws_is_first_fragment(wsi)) {
                c->incoming.clear();
                c->incomingBinary = lws_frame_is_binary(wsi) != 0;
            }
            // Comparing with maxMessage_ - len avoids overflow in a sum, and the first test keeps
            // the subtraction from wrapping. With a limit of 16777216, 16777000 bytes held and 300
            // arriving, 16777000 exceeds 16776916, so the message is refused.
            if (len > maxMessage_ || c->incoming.size() > maxMessage_ - len) {
                // The close frame goes out from the writable callback, as
                // libwebsockets requires: writing it here, inside the
                // receive callback, wrote past lws's own buffers. What
                // follows of this message is dropped (closeRequested).
                c->closeRequested = true;
                c->closeCode = 1009;
                c->closeReason = "message too big";
                // Waiting messages are discarded so that the next writable event goes straight to
                // the close frame.
                c->outgoing.clear();
                std::string().swap(c->incoming);
                lws_callback_on_writable(wsi);
                break;
            }
            c->incoming.append(static_cast<const char*>(in), len);
            if (lws_is_final_fragment(wsi)) {
                std::string message;
                // The swap takes the bytes without copying them and leaves incoming empty.
                message.swap(c->incoming);
                const bool binary = c->incomingBinary;
                post(c, [message = std::move(message), binary](WebSocket* s) { s->deliverMessage(message, binary); });
            }
            break;
        }

        case LWS_CALLBACK_CLIENT_WRITEABLE: {
            if (c->outgoing.empty() && c->closeRequested) {
                // This only records the code and reason; returning -1 makes lws close the
                // connection and send them in the close frame.
                lws_close_reason(wsi, static_cast<lws_close_status>(c->closeCode),
                                 reinterpret_cast<unsigned char*>(c->closeReason.data()), c->closeReason.size());
                return -1;
            }
            if (c->outgoing.empty()) break;
            return writeNext(c);
        }

        case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE: {
            const auto* bytes = static_cast<const unsigned char*>(in);
            // If our side closed first, this frame is the peer's answer, and the code and reason
            // we chose stay the ones reported.
            if (!c->closeRequested) {
                if (len >= 2) {
                    // The code comes first, high byte first: 0x03 0xE8 gives 3 * 256 + 232 = 1000.
                    // What follows is the reason.
                    c->closeCode = (bytes[0] << 8) | bytes[1];
                    c->closeReason.assign(reinterpret_cast<const char*>(bytes + 2), len - 2);
                } else {
                    c->closeCode = 1005;  // no status in the close frame
                    c->closeReason.clear();
                }
                post(c, [](WebSocket* s) { s->deliverClosing(); });
            }
            break;
        }

        case LWS_CALLBACK_CLIENT_CLOSED:
            // The error is posted before the close because deliverError ignores a socket that is
            // already Closed. WSI_DESTROY repeats both calls, and closeReported makes the repeat
            // post nothing.
            reportBroken(c);
            reportClose(c);
            break;

        case LWS_CALLBACK_WSI_DESTROY:
            // The handle is about to become invalid; requests taken later see null and leave it
            // alone.
            c->wsi = nullptr;
            reportBroken(c);
            reportClose(c);  // whatever ended it, the socket hears of it once
            live_.erase(c.get());
            liveCount_ = live_.size();
            break;

        default:
            break;
    }
    return 0;
}

// --- URL --------------------------------------------------------------------------------------

bool parseUrl(const std::string& url, Connection* c, std::string* error) {
    size_t rest = 0;
    if (url.compare(0, 5, "ws://") == 0) {
        rest = 5;
        c->tls = false;
        c->port = 80;
    } else if (url.compare(0, 6, "wss://") == 0) {
        rest = 6;
        c->tls = true;
        c->port = 443;
    } else {
        *error = "not a ws:// or wss:// URL: " + url;
        return false;
    }
    const size_t slash = url.find_first_of("/?#", rest);
    std::string authority = url.substr(rest, slash == std::string::npos ? std::string::npos : slash - rest);
    c->path = slash == std::string::npos ? "/" : url.substr(slash);
    if (c->path[0] != '/') c->path = "/" + c->path;
    const size_t hash = c->path.find('#');
    if (hash != std::string::npos) c->path.erase(hash);
    if (authority.find('@') != std::string::npos) {
        *error = "user names in WebSocket URLs are not supported: " + url;
        return false;
    }
    std::string host = authority;
    // An IPv6 host stands in brackets because it contains colons itself: "[::1]:9000" gives host
    // "::1" and leaves ":9000" for the port check below.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            *error = "bad host in " + url;
            return false;
        }
        host = authority.substr(1, close - 1);
        authority = authority.substr(close + 1);
        if (!authority.empty() && authority[0] != ':') {
            *error = "bad host in " + url;
            return false;
        }
    } else {
        // Without a colon, substr(0, npos) takes the whole authority as the host and the scheme's
        // default port stays. A bare trailing colon leaves ":", which fails below for want of
        // digits.
        const size_t colon = authority.rfind(':');
        host = authority.substr(0, colon);
        authority = colon == std::string::npos ? std::string() : authority.substr(colon);
    }
    if (!authority.empty()) {
        const std::string digits = authority.substr(1);
        // The tests for length and digits come before std::stoi, which would throw on other input.
        // At most five digits remain, so 99999 converts and is then refused as above 65535.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(digits) < 1 || std::stoi(digits) > 65535) {
            *error = "bad port in " + url;
            return false;
        }
        c->port = std::stoi(digits);
    }
    if (host.empty() || host.find_first_of(" \t\r\n/\\") != std::string::npos) {
        *error = "no host in " + url;
        return false;
    }
    // Spaces and control characters would break the HTTP request line the path is placed in. The
    // unsigned cast lets bytes from 0x80 up pass, which a signed char would turn negative and so
    // refuse.
    for (char ch : c->path) {
        if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7f) {
            *error = "bad character in the path of " + url;
            return false;
        }
    }
    c->host = host;
    return true;
}

}  // namespace

// --- WebSocket ------------------------------------------------------------------------------------

WebSocket::WebSocket() = default;

WebSocket::~WebSocket() {
    if (!connection_) return;
    // Reports already queued on the main thread find a null owner and do nothing. A socket that is
    // not yet Closed also has its connection dropped by the worker.
    connection_->owner = nullptr;  // no report reaches this object any more
    if (state_ != State::Closed) {
        Request r{Request::Drop, connection_, {}, false, 1000};
        Service::instance().request(std::move(r));
    }
}

bool WebSocket::init(Delegate* delegate, const std::string& url, const std::vector<std::string>& protocols,
                     std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    // connection_ is not reset after a close, so one object serves one connection. An init refused
    // for its URL or a protocol name leaves it null and can be repeated.
    if (connection_) {
        *error = "the socket is already in use";
        return false;
    }
    auto c = std::make_shared<Connection>();
    if (!parseUrl(url, c.get(), error)) return false;
    for (const std::string& p : protocols) {
        // Names are joined into one comma-separated list, {"chat", "v2"} becoming "chat, v2", so a
        // comma or space inside a name would alter the list.
        if (p.empty() || p.find_first_of(", \t\r\n") != std::string::npos) {
            *error = "bad protocol name: \"" + p + "\"";
            return false;
        }
        if (!c->protocols.empty()) c->protocols += ", ";
        c->protocols += p;
    }
    delegate_ = delegate;
    url_ = url;
    // The owner is set before the request is queued, so that the first report finds the socket.
    c->owner = this;
    connection_ = c;
    state_ = State::Connecting;
    Service::instance().request(Request{Request::Connect, c, {}, false, 1000});
    return true;
}

bool WebSocket::send(const std::string& text) {
    if (state_ != State::Open) return false;
    Request r{Request::Send, connection_, text, false};
    Service::instance().request(std::move(r));
    return true;
}

bool WebSocket::sendBinary(const void* data, size_t size) {
    if (state_ != State::Open) return false;
    Request r{Request::Send, connection_, std::string(static_cast<const char*>(data), size), true};
    Service::instance().request(std::move(r));
    return true;
}

bool WebSocket::close(int code, const std::string& reason) {
    // A control frame carries at most 125 bytes, and the close code takes two of them, which
    // leaves 123 for the reason.
    if (!isValidCloseCode(code) || reason.size() > 123) return false;
    if (state_ != State::Connecting && state_ != State::Open) return false;
    // The state changes at once, not when the peer answers: from here send returns false and
    // messages still on their way are not delivered. Closed follows with deliverClose.
    state_ = State::Closing;
    Request r{Request::Close, connection_, reason, false, code};
    Service::instance().request(std::move(r));
    return true;
}

void WebSocket::deliverOpen() {
    // If close was called while this report was on its way, the state is already Closing and the
    // delegate hears no onOpen.
    if (state_ != State::Connecting) return;
    state_ = State::Open;
    RefPtr<WebSocket> hold(this);  // a delegate may drop the socket
    if (delegate_) delegate_->onOpen(this);
}

void WebSocket::deliverMessage(const std::string& data, bool binary) {
    if (state_ != State::Open) return;
    RefPtr<WebSocket> hold(this);
    if (delegate_) delegate_->onMessage(this, data, binary);
}

void WebSocket::deliverClosing() {
    // Only the state changes, so that send refuses from now on. Messages posted before this report
    // have already been delivered, as the main-thread queue runs in order.
    if (state_ == State::Open) state_ = State::Closing;
}

void WebSocket::deliverError(const std::string& error) {
    // An error leaves the state as it is; the deliverClose that follows ends the socket.
    if (state_ == State::Closed) return;
    RefPtr<WebSocket> hold(this);
    if (delegate_) delegate_->onError(this, error);
}

void WebSocket::deliverClose(int code, const std::string& reason) {
    if (state_ == State::Closed) return;
    // Set before the delegate is called, so that onClose sees a Closed socket, and destroying it
    // from there queues no Drop.
    state_ = State::Closed;
    RefPtr<WebSocket> hold(this);
    if (delegate_) delegate_->onClose(this, code, reason);
}

void WebSocket::shutdownService() { Service::instance().stop(); }

size_t WebSocket::liveConnections() { return Service::instance().liveConnections(); }

}  // namespace engine
