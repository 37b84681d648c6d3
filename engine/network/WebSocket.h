#pragma once
// The engine's WebSocket client (ws:// and wss://, on libwebsockets). Every
// socket of the process is served by one network thread; what happens on a
// connection (open, a whole message, close, an error) is handed to the main
// thread and reaches the delegate there, at the next scheduler tick.
//
// Life of a socket: init starts connecting (Connecting); the handshake
// succeeds (Open, onOpen); either side closes (Closing, then Closed with
// onClose). A connection that fails or breaks reports onError and then
// onClose with 1006. Every socket that connects ends with exactly one
// onClose. The caller owns the socket: destroying it drops the connection
// (closing it when open), and nothing reaches its delegate afterwards.
//
// TLS (wss://) verifies the server's certificate and host name against the
// system's certificate store, or the file named by the setting
// "websocket_ca_file".
//
// Settings, read when the network thread starts: "websocket_max_message"
// (bytes, default 16 MiB; a longer message closes the connection with 1009),
// "websocket_ping_interval" (seconds without traffic before a ping, default
// 30) and "websocket_hangup_timeout" (seconds without an answer before the
// connection is given up, default 60).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

namespace wsdetail {
struct Connection;
}

class WebSocket : public Ref {
public:
    enum class State { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket* socket) = 0;
        // A whole message: its bytes, and whether it came as binary.
        virtual void onMessage(WebSocket* socket, const std::string& data, bool binary) = 0;
        // The close code and reason (1006 and "" when the connection broke).
        virtual void onClose(WebSocket* socket, int code, const std::string& reason) = 0;
        virtual void onError(WebSocket* socket, const std::string& error) = 0;
    };

    // Not yet connecting: call init. One reference owned by the caller.
    WebSocket();
    ~WebSocket() override;

    // Starts connecting to `url` (ws:// or wss://, host, optional port and
    // path). False, with the reason in `error`, for a URL it cannot use; the
    // delegate is not owned and must outlive the socket or be cleared.
    bool init(Delegate* delegate, const std::string& url, const std::vector<std::string>& protocols,
              std::string* error);
    // No further calls reach the old delegate once this returns.
    void setDelegate(Delegate* delegate) { delegate_ = delegate; }

    // Queue a message; false unless the socket is open.
    bool send(const std::string& text);
    bool sendBinary(const void* data, size_t size);
    // Starts the closing handshake (1000 or 3000..4999, a reason of at most
    // 123 bytes); false for another code or reason, or when already
    // closing or closed. While connecting, the connection is abandoned.
    bool close(int code = 1000, const std::string& reason = "");

    State getReadyState() const { return state_; }
    const std::string& getUrl() const { return url_; }

    // Valid close codes for close().
    static bool isValidCloseCode(int code) { return code == 1000 || (code >= 3000 && code <= 4999); }

    // Stops the network thread, dropping every connection (each socket still
    // connected hears onClose with 1006 at the next tick). The next socket
    // starts it again.
    static void shutdownService();
    // Connections the network thread serves (tests).
    static size_t liveConnections();

    // Main thread: the network thread's reports for this socket.
    void deliverOpen();
    void deliverMessage(const std::string& data, bool binary);
    void deliverClosing();  // the peer started the closing handshake
    void deliverError(const std::string& error);
    void deliverClose(int code, const std::string& reason);

private:
    Delegate* delegate_ = nullptr;
    std::shared_ptr<wsdetail::Connection> connection_;
    std::string url_;
    State state_ = State::Closed;
};

}  // namespace engine
