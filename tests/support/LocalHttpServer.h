#pragma once
// Starts tests/support/http_server.py on 127.0.0.1 with a free port and
// stops it when destroyed. See the script for its routes.
#include <string>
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

// A port on 127.0.0.1 that nothing listens on (bound, then closed).
int closedPort();

}  // namespace varn_test
