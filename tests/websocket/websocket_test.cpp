// The engine's WebSocket client against a local server: echo of text and
// binary (1 MiB included), a close from either side, a refused connection,
// a server that goes silent mid-message, TLS verified or refused, 100
// sockets at once, and nothing reaching a socket that is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MainThread.h"
#include "engine/base/Settings.h"
#include "engine/network/WebSocket.h"
#include "support/LocalHttpServer.h"

namespace {

using engine::WebSocket;

// Runs main-thread tasks until `done` or 20 s have passed (a condition that
// no task changes, the connection count, is looked at every 10 ms).
template <class Pred>
bool pumpUntil(Pred done) {
    // The steady clock keeps the limit right when the system time is changed. The condition is
    // tested before the deadline, so one that already holds returns true without running a single
    // task.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine::waitForMainThreadTasks(10);
        engine::drainMainThreadTasks();
    }
    return true;
}

// Keeps what the callbacks report, in order. `events` holds the sequence across all kinds, while
// `messages[i]` and `binaries[i]` describe the same message. The socket keeps reporting through
// this object, so each test declares its recorder before the socket: locals are destroyed in
// reverse order and the socket goes first.
struct Recorder : WebSocket::Delegate {
    void onOpen(WebSocket* s) override {
        events.push_back("open");
        // Read inside the callback: later tasks of the same drain may change the state before the
        // test looks at it.
        stateAtOpen = s->getReadyState();
    }
    void onMessage(WebSocket*, const std::string& data, bool binary) override {
        messages.push_back(data);
        binaries.push_back(binary);
        events.push_back(binary ? "binary" : "text");
    }
    void onClose(WebSocket*, int c, const std::string& r) override {
        events.push_back("close");
        code = c;
        reason = r;
        // Counted rather than flagged, so that a second close for the same socket would show.
        ++closes;
    }
    void onError(WebSocket*, const std::string& e) override {
        events.push_back("error");
        error = e;
    }
    std::vector<std::string> events, messages;
    std::vector<bool> binaries;
    std::string error, reason;
    int code = 0, closes = 0;
    // Starts as something other than Open, so the check for Open fails if onOpen never ran.
    WebSocket::State stateAtOpen = WebSocket::State::Closed;
};

class WebSocketTest : public ::testing::Test {
protected:
    // One server serves the whole suite. The WebSocket service is separate from it: tests that
    // change a setting stop the service, and the next open() brings it up again.
    static void SetUpTestSuite() { server = new varn_test::LocalWebSocketServer(); }
    static void TearDownTestSuite() {
        // The service stops first, while its server still exists. The drain then runs the reports
        // the shutdown left queued, before the server is deleted.
        WebSocket::shutdownService();
        engine::drainMainThreadTasks();
        delete server;
        server = nullptr;
    }

    // A socket owned by the test, connecting to `url`.
    std::unique_ptr<WebSocket, void (*)(WebSocket*)> open(const std::string& url, Recorder* recorder) {
        // The object is given up through release(), not delete, hence the custom deleter. A failed
        // init() is recorded by EXPECT_TRUE without ending the test, and the socket is still
        // returned and released.
        auto* socket = new WebSocket();
        std::string error;
        EXPECT_TRUE(socket->init(recorder, url, {}, &error)) << error;
        return {socket, [](WebSocket* s) { s->release(); }};
    }

    static varn_test::LocalWebSocketServer* server;
};
varn_test::LocalWebSocketServer* WebSocketTest::server = nullptr;

// Byte i is (i * 131 + seed) mod 256. With seed 7 the first three are 7, 138 and 13 (262 + 7 =
// 269, less 256). As 131 is odd, each run of 256 bytes holds every value once, zero included,
// which would expose code that stops at a NUL or treats the data as text.
std::string pattern(size_t size, unsigned seed) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + seed) & 0xff);
    return out;
}

TEST_F(WebSocketTest, EchoOfTextAndBinaryUpToOneMebibyte) {
    Recorder r;
    auto socket = open(server->url("/echo"), &r);
    // The open is reported by a main-thread task and none has run since init(), so the state here
    // doesn't depend on how fast the server answers.
    EXPECT_EQ(socket->getReadyState(), WebSocket::State::Connecting);
    EXPECT_FALSE(socket->send("too early")) << "nothing is sent before the open";
    ASSERT_TRUE(pumpUntil([&] { return !r.events.empty(); }));
    ASSERT_EQ(r.events[0], "open") << r.error;
    EXPECT_EQ(r.stateAtOpen, WebSocket::State::Open);

    // Six bytes for five characters: the second one takes two bytes in UTF-8, so a length counted
    // in characters would cut the text.
    const std::string text = "h\xc3\xa9llo";
    // The length is given because the first byte is zero: built from the pointer alone, the string
    // would be empty.
    const std::string binary("\x00\x01\xff\x00zz", 6);
    std::string bigText(1 << 20, 'x');
    // A letter at every 1000th place marks the position: 'a' at 0, 'b' at 1000, and 'a' again at
    // 26000. A lost or swapped piece then changes the text, which a run of plain 'x' would hide.
    for (size_t i = 0; i < bigText.size(); i += 1000) bigText[i] = static_cast<char>('a' + (i / 1000) % 26);
    const std::string bigBinary = pattern(1 << 20, 7);
    ASSERT_TRUE(socket->send(text));
    ASSERT_TRUE(socket->sendBinary(binary.data(), binary.size()));
    ASSERT_TRUE(socket->send(bigText));
    ASSERT_TRUE(socket->sendBinary(bigBinary.data(), bigBinary.size()));
    // An empty message is still a message: it must come back as the fifth one and not be
    // swallowed.
    ASSERT_TRUE(socket->send(""));
    // A close ends the wait too, so a broken connection fails at once with the recorded error
    // instead of after 20 seconds.
    ASSERT_TRUE(pumpUntil([&] { return r.messages.size() >= 5 || r.closes; }));
    ASSERT_EQ(r.messages.size(), 5u) << r.error;
    EXPECT_EQ(r.messages[0], text);
    EXPECT_EQ(r.messages[1], binary);
    // Compared with == inside EXPECT_TRUE so that a mismatch prints the size and not two strings
    // of 1 MiB.
    EXPECT_TRUE(r.messages[2] == bigText) << "1 MiB of text, size " << r.messages[2].size();
    EXPECT_TRUE(r.messages[3] == bigBinary) << "1 MiB of binary, size " << r.messages[3].size();
    EXPECT_EQ(r.messages[4], "");
    EXPECT_EQ(r.binaries, (std::vector<bool>{false, true, false, true, false}));

    // Closing from our side: the code and reason we sent come back.
    EXPECT_FALSE(socket->close(1001)) << "not a code a client may send";
    // A control frame carries at most 125 bytes and the close code takes two, which leaves 123 for
    // the reason; 124 is the first length refused. A refused close() leaves the socket open, as
    // the accepted one below shows.
    EXPECT_FALSE(socket->close(1000, std::string(124, 'r'))) << "a reason over 123 bytes";
    ASSERT_TRUE(socket->close(4000, "done"));
    // close() only starts the handshake. The state becomes Closed once the answer has come back
    // and been reported through the pump.
    EXPECT_EQ(socket->getReadyState(), WebSocket::State::Closing);
    EXPECT_FALSE(socket->send("after close"));
    EXPECT_FALSE(socket->close()) << "closing twice";
    ASSERT_TRUE(pumpUntil([&] { return r.closes > 0; }));
    EXPECT_EQ(r.code, 4000);
    EXPECT_EQ(r.reason, "done");
    EXPECT_EQ(socket->getReadyState(), WebSocket::State::Closed);
    EXPECT_EQ(r.events.back(), "close");
    EXPECT_EQ(r.closes, 1);
}

TEST_F(WebSocketTest, ServerInitiatedClose) {
    Recorder r;
    auto socket = open(server->url("/close"), &r);
    ASSERT_TRUE(pumpUntil([&] { return r.closes > 0; }));
    // The whole list is compared, so an error event or a second close recorded by then would fail
    // the test as well.
    EXPECT_EQ(r.events, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(r.code, 4001);
    EXPECT_EQ(r.reason, "server says bye");
    EXPECT_EQ(socket->getReadyState(), WebSocket::State::Closed);
    // A socket that is already closed has nothing left to close, and says so by returning false.
    EXPECT_FALSE(socket->close());
}

TEST_F(WebSocketTest, RefusedConnectionReportsErrorThenClose) {
    Recorder r;
    auto socket = open("ws://127.0.0.1:" + std::to_string(varn_test::closedPort()) + "/", &r);
    ASSERT_TRUE(pumpUntil([&] { return r.closes > 0; }));
    // There is no "open" here: the connection failed before any handshake. The error comes first
    // so that its text is known when the close arrives.
    EXPECT_EQ(r.events, (std::vector<std::string>{"error", "close"}));
    EXPECT_FALSE(r.error.empty());
    // 1006 is the code reported locally when a connection ends without a close frame; it is never
    // sent over the wire.
    EXPECT_EQ(r.code, 1006);
    EXPECT_EQ(socket->getReadyState(), WebSocket::State::Closed);
}

TEST_F(WebSocketTest, BadUrlsAreRefusedAtOnce) {
    // One fault per entry: a wrong scheme, no host (twice), port 0, port 65536 (one above the
    // largest), a letter in the port, a user name, a space in the path, and an IPv6 bracket left
    // open.
    const char* urls[] = {"http://127.0.0.1/", "ws://", "ws://:80/", "ws://host:0/", "ws://host:65536/",
                          "ws://host:12x/", "ws://user@host/", "ws://host/a b", "wss://[::1/"};
    int refused = 0;
    for (const char* url : urls) {
        // These sockets live on the stack and have no delegate: the refusal is init()'s own return
        // value, so no task has to be pumped to learn of it.
        WebSocket socket;
        std::string error;
        EXPECT_FALSE(socket.init(nullptr, url, {}, &error)) << url;
        EXPECT_NE(error.find(url), std::string::npos) << "the reason names the URL: " << error;
        EXPECT_EQ(socket.getReadyState(), WebSocket::State::Closed);
        ++refused;
    }
    // Goes with the length of `urls`; a case added there needs this number raised.
    EXPECT_EQ(refused, 9);
    WebSocket socket;
    std::string error;
    // The URL is a good one, so only the protocol name can be the cause. A comma separates names
    // in the header, so this single entry would read as two protocols.
    EXPECT_FALSE(socket.init(nullptr, server->url("/echo"), {"chat, evil"}, &error));
    EXPECT_NE(error.find("protocol"), std::string::npos) << error;
}

TEST_F(WebSocketTest, SilentServerMidMessageIsGivenUp) {
    engine::Settings& settings = engine::Settings::instance();
    WebSocket::shutdownService();  // the idle policy is read when the service starts
    // One and two seconds let the idle check act well within the 20 seconds of pumpUntil; the 30
    // and 60 put back at the end would not.
    settings.set("websocket_ping_interval", "1");
    settings.set("websocket_hangup_timeout", "2");
    Recorder r;
    auto socket = open(server->stallUrl(), &r);
    ASSERT_TRUE(pumpUntil([&] { return r.closes > 0; }));
    EXPECT_EQ(r.events, (std::vector<std::string>{"open", "error", "close"})) << "the partial message is not delivered";
    EXPECT_EQ(r.code, 1006);
    // The socket goes before its service is stopped. The settings are put back only after that, so
    // the next test starts a service with the usual values.
    socket.reset();
    WebSocket::shutdownService();
    settings.set("websocket_ping_interval", "30");
    settings.set("websocket_hangup_timeout", "60");
}

TEST_F(WebSocketTest, MessagesOverTheLimitCloseTheConnection) {
    engine::Settings& settings = engine::Settings::instance();
    WebSocket::shutdownService();
    settings.set("websocket_max_message", "1000");
    Recorder r;
    auto socket = open(server->url("/echo"), &r);
    ASSERT_TRUE(pumpUntil([&] { return !r.events.empty(); }));
    // The limit is inclusive: 1000 bytes come back as the one "text" event, while 1001 bytes end
    // the connection with 1009 and are never delivered.
    socket->send(std::string(1000, 'a'));
    socket->send(std::string(1001, 'b'));
    ASSERT_TRUE(pumpUntil([&] { return r.closes > 0; }));
    EXPECT_EQ(r.events, (std::vector<std::string>{"open", "text", "close"}));
    EXPECT_EQ(r.code, 1009);
    socket.reset();
    WebSocket::shutdownService();
    settings.set("websocket_max_message", std::to_string(16 << 20));
}

// One message in fragments whose total passes the limit, in the shapes that
// corrupted the heap when the connection was closed from the receive
// callback: the connection closes with 1009, and nothing else happens.
TEST_F(WebSocketTest, FragmentedMessagesOverTheLimitCloseTheConnection) {
    engine::Settings& settings = engine::Settings::instance();
    WebSocket::shutdownService();
    settings.set("websocket_max_message", std::to_string(1 << 20));
    // The totals are 1,800,000, 2,000,000 and 1,114,112 bytes against a limit of 1,048,576. The
    // last shape is the tight one: 16 times 65536 is exactly the limit, so only the 17th fragment
    // passes it.
    const char* shapes[] = {"/fragments/3/600000", "/fragments/100/20000", "/fragments/17/65536"};
    int closed = 0;
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        Recorder r;
        auto socket = open(server->rawUrl(shape), &r);
        ASSERT_TRUE(pumpUntil([&] { return r.closes > 0; }));
        EXPECT_EQ(r.events, (std::vector<std::string>{"open", "close"}));
        EXPECT_EQ(r.code, 1009);
        EXPECT_EQ(r.reason, "message too big");
        closed += r.closes;
    }
    EXPECT_EQ(closed, 3);
    // The delegate's close and the end of the connection are separate moments, so the count is
    // awaited before the service is stopped.
    ASSERT_TRUE(pumpUntil([] { return WebSocket::liveConnections() == 0; }));
    WebSocket::shutdownService();
    settings.set("websocket_max_message", std::to_string(16 << 20));
}

// A connection dropped without a close frame reports an error, then the
// close with 1006.
TEST_F(WebSocketTest, ADroppedConnectionReportsAnErrorThenClose) {
    Recorder r;
    auto socket = open(server->rawUrl("/drop"), &r);
    ASSERT_TRUE(pumpUntil([&] { return r.closes > 0; }));
    // What arrived whole before the drop is still delivered, ahead of the error.
    EXPECT_EQ(r.events, (std::vector<std::string>{"open", "text", "error", "close"}));
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(r.code, 1006);
}

TEST_F(WebSocketTest, TlsIsVerified) {
    engine::Settings& settings = engine::Settings::instance();
    {
        // The system's store does not know the test certificate.
        WebSocket::shutdownService();
        Recorder r;
        auto socket = open(server->tlsUrl("/echo"), &r);
        ASSERT_TRUE(pumpUntil([&] { return r.closes > 0; }));
        // The certificate is refused during the TLS handshake, before the WebSocket one, so no
        // "open" may appear.
        EXPECT_EQ(r.events, (std::vector<std::string>{"error", "close"}));
    }
    {
        // Trusted through the setting: the echo works over TLS.
        WebSocket::shutdownService();
        // Set while the service is down, so that the one started by the next open() works with it.
        settings.set("websocket_ca_file", server->certificateFile());
        Recorder r;
        auto socket = open(server->tlsUrl("/echo"), &r);
        ASSERT_TRUE(pumpUntil([&] { return !r.events.empty(); }));
        ASSERT_EQ(r.events[0], "open") << r.error;
        socket->send("secret");
        ASSERT_TRUE(pumpUntil([&] { return !r.messages.empty() || r.closes; }));
        ASSERT_EQ(r.messages, (std::vector<std::string>{"secret"}));
    }
    WebSocket::shutdownService();
    settings.set("websocket_ca_file", "");
}

TEST_F(WebSocketTest, HundredSocketsAtOnce) {
    constexpr int kSockets = 100;
    // Sized once and never grown: the sockets hold pointers to the elements, and a reallocation
    // would leave them dangling.
    std::vector<Recorder> recorders(kSockets);
    std::vector<std::unique_ptr<WebSocket, void (*)(WebSocket*)>> sockets;
    for (int i = 0; i < kSockets; ++i) sockets.push_back(open(server->url("/hello"), &recorders[i]));
    // True when each socket has that many messages or has closed. Counting a closed one as
    // finished avoids waiting out the deadline; its missing message is then caught by the
    // comparison below.
    auto all = [&](size_t messages) {
        for (const Recorder& r : recorders)
            if (r.messages.size() < messages && !r.closes) return false;
        return true;
    };
    ASSERT_TRUE(pumpUntil([&] { return all(1); }));
    // "hello" has reached every socket and none has been asked to close, so all the connections
    // must be up together.
    EXPECT_EQ(WebSocket::liveConnections(), static_cast<size_t>(kSockets));
    for (int i = 0; i < kSockets; ++i) sockets[i]->send("n" + std::to_string(i));
    ASSERT_TRUE(pumpUntil([&] { return all(2); }));
    int checked = 0;
    for (int i = 0; i < kSockets; ++i) {
        // The number in the text ties a reply to its socket: socket 7 must hold "hello" and "n7",
        // so a message delivered to the wrong recorder is noticed.
        ASSERT_EQ(recorders[i].messages, (std::vector<std::string>{"hello", "n" + std::to_string(i)})) << i;
        sockets[i]->close();
        ++checked;
    }
    EXPECT_EQ(checked, kSockets);
    ASSERT_TRUE(pumpUntil([&] {
        for (const Recorder& r : recorders)
            if (!r.closes) return false;
        return true;
    }));
    // close() without arguments reports the normal code, 1000.
    for (const Recorder& r : recorders) EXPECT_EQ(r.code, 1000);
    ASSERT_TRUE(pumpUntil([] { return WebSocket::liveConnections() == 0; }));
}

TEST_F(WebSocketTest, NothingReachesASocketThatIsGone) {
    Recorder r;
    auto socket = open(server->url("/echo"), &r);
    ASSERT_TRUE(pumpUntil([&] { return !r.events.empty(); }));
    ASSERT_EQ(r.events[0], "open");
    socket->send("echo me");
    // The echo's report is on its way to the main thread: the socket goes first.
    ASSERT_TRUE(engine::waitForMainThreadTasks(20000));
    // Released between the wait and the drain, so the report is already queued but hasn't run. The
    // drain must then drop it instead of calling the delegate.
    socket.reset();
    engine::drainMainThreadTasks();
    EXPECT_EQ(r.events, (std::vector<std::string>{"open"}));
    // Its connection is dropped.
    ASSERT_TRUE(pumpUntil([] { return WebSocket::liveConnections() == 0; }));
    // Drained once more, for anything queued while the connection was being taken down.
    engine::drainMainThreadTasks();
    EXPECT_EQ(r.events, (std::vector<std::string>{"open"}));

    // Gone while still connecting.
    Recorder early;
    auto connecting = open(server->url("/hello"), &early);
    connecting.reset();
    ASSERT_TRUE(pumpUntil([] { return WebSocket::liveConnections() == 0; }));
    engine::drainMainThreadTasks();
    EXPECT_TRUE(early.events.empty());
}

TEST_F(WebSocketTest, CloseWhileConnectingEndsWithOneClose) {
    Recorder r;
    auto socket = open(server->url("/hello"), &r);
    // Closing is allowed before the open. The pending connection must then end in a single close,
    // with neither an "open" nor an error.
    ASSERT_TRUE(socket->close());
    ASSERT_TRUE(pumpUntil([&] { return r.closes > 0; }));
    ASSERT_TRUE(pumpUntil([] { return WebSocket::liveConnections() == 0; }));
    engine::drainMainThreadTasks();
    EXPECT_EQ(r.events, (std::vector<std::string>{"close"}));
    EXPECT_EQ(r.closes, 1);
}

TEST_F(WebSocketTest, ServiceShutdownClosesOpenSockets) {
    Recorder r;
    auto socket = open(server->url("/echo"), &r);
    ASSERT_TRUE(pumpUntil([&] { return !r.events.empty(); }));
    // Stops the service under a socket the test still owns. The object stays valid and learns of
    // the end through the pump, as a 1006.
    WebSocket::shutdownService();
    ASSERT_TRUE(pumpUntil([&] { return r.closes > 0; }));
    EXPECT_EQ(r.code, 1006);
    EXPECT_EQ(socket->getReadyState(), WebSocket::State::Closed);
}

}  // namespace
