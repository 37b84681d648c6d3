#pragma once
// Starts tests/support/http_server.py on 127.0.0.1 with a free port and
// stops it when destroyed. See the script for its routes.
#include <string>
#include <vector>
#include <sys/types.h>

namespace varn_test {

class LocalHttpServer {
public:
    explicit LocalHttpServer(const std::string& filesRoot = ".");
    ~LocalHttpServer();
    int port() const { return port_; }
    std::string url(const std::string& path) const;  // path starts with '/'

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Starts tests/support/ws_server.py (Debian's python3 with python3-websockets)
// and stops it when destroyed: echo, server close and a hello on one port,
// a server that goes silent mid-message on another, the echo over TLS on a
// third with a self-signed certificate for "localhost".
class LocalWebSocketServer {
public:
    LocalWebSocketServer();
    ~LocalWebSocketServer();
    std::string url(const std::string& path) const;       // ws://127.0.0.1:PORT/path
    std::string stallUrl() const;                         // the silent server
    std::string rawUrl(const std::string& path) const;    // its other routes (fragments, drop)
    std::string tlsUrl(const std::string& path) const;    // wss://localhost:PORT/path
    const std::string& certificateFile() const { return certificate_; }

private:
    pid_t pid_ = -1;
    int port_ = 0, stallPort_ = 0, tlsPort_ = 0;
    std::string folder_;
    std::string certificate_;
};

// Runs `argv` with its standard output on a pipe and reads its first line
// (the ports a server listens on); kills it and throws when none comes.
pid_t startServerProcess(const std::vector<std::string>& argv, std::string* firstLine);
void stopServerProcess(pid_t pid);

// A port on 127.0.0.1 that nothing listens on (bound, then closed).
int closedPort();

}  // namespace varn_test
