// WebSocket round trips of 1 KiB messages against an echo server in this
// process (a bare libwebsockets server on its own thread):
//   - through the engine's WebSocket client: the message goes to the network
//     thread, the echo comes back through the main-thread queue;
//   - through a bare libwebsockets client serviced on the calling thread
//     (the floor: no hand-over between threads).
// Prints the ratio (goal: within 1.5x of the bare client). The engine's
// path has two thread hand-overs more per round trip than the bare one.
#include <benchmark/benchmark.h>
#include <libwebsockets.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/MainThread.h"
#include "engine/network/WebSocket.h"
#include "support/TimingReporter.h"

namespace {

// Times one text message out and its echo back over loopback, once per iteration, for two clients.
// Both talk to the same EchoServer, which server() starts on first use, before either timed loop.
// Each client adds up received bytes instead of matching messages, so a round trip ends when the
// count has grown by kMessage; a closed or failed connection ends the wait too. The engine
// client's callbacks are run by pump(), the bare client's by lws_service() on the calling thread.
// Connecting stays outside the timing.
constexpr size_t kMessage = 1024;

// --- the echo server -------------------------------------------------------------------------

struct EchoSession {
    // Collects the pieces of one message until its final fragment has arrived.
    std::string incoming;
    std::deque<std::string> replies;
};

int echoCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
    auto* session = static_cast<EchoSession*>(user);
    switch (reason) {
        // libwebsockets hands over raw per-session memory of the size given in the protocol table,
        // so the strings and the deque must be constructed here and destroyed by hand on close.
        case LWS_CALLBACK_ESTABLISHED: new (session) EchoSession(); break;
        case LWS_CALLBACK_CLOSED: session->~EchoSession(); break;
        case LWS_CALLBACK_RECEIVE:
            session->incoming.append(static_cast<const char*>(in), len);
            // A message may come in several pieces, say 600 and then 424 bytes; only the last one
            // completes the 1024-byte reply and asks for a writable callback.
            if (lws_is_final_fragment(wsi)) {
                session->replies.push_back(std::move(session->incoming));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // message is appended.
                session->incoming.clear();
                lws_callback_on_writable(wsi);
            }
            break;
        case LWS_CALLBACK_SERVER_WRITEABLE: {
            if (session->replies.empty()) break;
            std::string& reply = session->replies.front();
            // lws_write() puts the frame header in the LWS_PRE bytes in front of the payload, so
            // the payload is copied behind that much room.
            std::vector<unsigned char> buffer(LWS_PRE + reply.size());
            std::memcpy(buffer.data() + LWS_PRE, reply.data(), reply.size());
            lws_write(wsi, buffer.data() + LWS_PRE, reply.size(), LWS_WRITE_TEXT);
            session->replies.pop_front();
            // One message goes out per writable callback; a further reply needs a new request or
            // it would stay queued.
            if (!session->replies.empty()) lws_callback_on_writable(wsi);
            break;
        }
        default: break;
    }
    return 0;
}

// The entry with null name ends the list. The first entry also serves connections that ask for no
// subprotocol.
const lws_protocols kServerProtocols[] = {
    {"echo", echoCallback, sizeof(EchoSession), 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

class EchoServer {
public:
    EchoServer() {
        lws_set_log_level(LLL_ERR, nullptr);
        lws_context_creation_info info;
        std::memset(&info, 0, sizeof info);
        // Port 0 lets the system choose a free port, which is read back from the default vhost
        // below.
        info.port = 0;
        info.iface = "127.0.0.1";
        info.protocols = kServerProtocols;
        info.gid = -1;
        info.uid = -1;
        context_ = lws_create_context(&info);
        vhost_ = lws_get_vhost_by_name(context_, "default");
        port_ = lws_get_vhost_listen_port(vhost_);
        // Started last, when the context and the port are set; from here on this thread services
        // the context.
        thread_ = std::thread([this] {
            while (!stop_) lws_service(context_, 0);
        });
    }
    ~EchoServer() {
        // The flag is set before the wake-up, so that the loop sees it once lws_service() returns.
        // The context is destroyed only after the join, when nothing services it any more.
        stop_ = true;
        lws_cancel_service(context_);
        thread_.join();
        lws_context_destroy(context_);
    }
    int port() const { return port_; }

private:
    lws_context* context_ = nullptr;
    lws_vhost* vhost_ = nullptr;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

EchoServer& server() {
    static EchoServer s;
    return s;
}

// --- the engine's client ---------------------------------------------------------------------

struct Waiter : engine::WebSocket::Delegate {
    // The flags and the counter are plain fields, which relies on the callbacks running inside
    // drainMainThreadTasks() on the thread that reads them.
    void onOpen(engine::WebSocket*) override { open = true; }
    void onMessage(engine::WebSocket*, const std::string& data, bool) override { received += data.size(); }
    void onClose(engine::WebSocket*, int, const std::string&) override { closed = true; }
    void onError(engine::WebSocket*, const std::string&) override { closed = true; }
    bool open = false, closed = false;
    size_t received = 0;
};

// The main thread waits on its queue (the wake-up counts in the time).
template <class Pred>
void pump(Pred done) {
    // The condition is tested first, so a wait that is already satisfied returns without blocking.
    while (!done()) {
        engine::waitForMainThreadTasks(1000);
        engine::drainMainThreadTasks();
    }
}

void BM_EngineClientRoundTrip(benchmark::State& state) {
    Waiter waiter;
    auto* socket = new engine::WebSocket();
    socket->init(&waiter, "ws://127.0.0.1:" + std::to_string(server().port()) + "/", {}, nullptr);
    pump([&] { return waiter.open || waiter.closed; });
    if (!waiter.open) {
        state.SkipWithError("no connection");
        socket->release();
        return;
    }
    const std::string message(kMessage, 'm');
    for (auto _ : state) {
        // The count runs on over all iterations: after three round trips it is 3072, and the
        // fourth waits for 4096.
        const size_t before = waiter.received;
        socket->send(message);
        pump([&] { return waiter.received >= before + kMessage || waiter.closed; });
    }
    socket->close();
    // The delegate lives on this stack frame, so the close must be reported before the function
    // returns.
    pump([&] { return waiter.closed; });
    socket->release();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMessage));
}
// Real time is used because part of the work happens on other threads, which the calling thread's
// CPU time would miss.
BENCHMARK(BM_EngineClientRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// --- a bare libwebsockets client ---------------------------------------------------------------

struct BareClient {
    bool open = false, failed = false, wantWrite = false;
    size_t received = 0;
    std::string message;
};

int bareCallback(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t len) {
    auto* c = static_cast<BareClient*>(lws_get_opaque_user_data(wsi));
    // libwebsockets also calls back for events without a connection of ours, such as protocol
    // set-up; these carry no BareClient.
    if (!c) return 0;
    switch (reason) {
        case LWS_CALLBACK_CLIENT_ESTABLISHED: c->open = true; break;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        case LWS_CALLBACK_CLIENT_CLOSED: c->failed = true; break;
        case LWS_CALLBACK_CLIENT_RECEIVE: c->received += len; (void)in; break;
        case LWS_CALLBACK_CLIENT_WRITEABLE: {
            // A writable callback can come without a request from the benchmark; the flag lets
            // exactly one message out per iteration.
            if (!c->wantWrite) break;
            c->wantWrite = false;
            std::vector<unsigned char> buffer(LWS_PRE + c->message.size());
            std::memcpy(buffer.data() + LWS_PRE, c->message.data(), c->message.size());
            lws_write(wsi, buffer.data() + LWS_PRE, c->message.size(), LWS_WRITE_TEXT);
            break;
        }
        default: break;
    }
    return 0;
}

const lws_protocols kClientProtocols[] = {
    {"bare", bareCallback, 0, 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

void BM_BareLibwebsocketsRoundTrip(benchmark::State& state) {
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = kClientProtocols;
    info.gid = -1;
    info.uid = -1;
    lws_context* context = lws_create_context(&info);
    BareClient client;
    client.message.assign(kMessage, 'm');
    lws_client_connect_info ci;
    std::memset(&ci, 0, sizeof ci);
    ci.context = context;
    ci.address = "127.0.0.1";
    ci.port = server().port();
    ci.path = "/";
    ci.host = "127.0.0.1";
    ci.origin = "127.0.0.1";
    // Picks bareCallback for this connection locally; no subprotocol is requested from the server.
    ci.local_protocol_name = "bare";
    ci.opaque_user_data = &client;
    lws* wsi = lws_client_connect_via_info(&ci);
    while (wsi && !client.open && !client.failed) lws_service(context, 0);
    if (!client.open) {
        state.SkipWithError("no connection");
        lws_context_destroy(context);
        return;
    }
    for (auto _ : state) {
        const size_t before = client.received;
        client.wantWrite = true;
        lws_callback_on_writable(wsi);
        while (client.received < before + kMessage && !client.failed) lws_service(context, 0);
    }
    // Destroying the context closes the connection, whose callback still writes to client, so this
    // must happen while client is alive.
    lws_context_destroy(context);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMessage));
}
BENCHMARK(BM_BareLibwebsocketsRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    varn_bench::TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("engine client / bare libwebsockets", "BM_EngineClientRoundTrip",
                        "BM_BareLibwebsocketsRoundTrip", "(goal <= 1.5x)");
    // The service is stopped first, then the queue is drained once more for tasks still waiting
    // for the main thread.
    engine::WebSocket::shutdownService();
    engine::drainMainThreadTasks();
    benchmark::Shutdown();
    return 0;
}
