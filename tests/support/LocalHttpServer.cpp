/*
 * Runs Python servers as child processes for the tests and learns their ports from the first line
 * they print. Each server class starts its child in the constructor, parses that line into the
 * ports its URL methods use, and kills the child in the destructor. Waiting for the line also
 * means construction ends only once the script has spoken.
 */
#include "support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace varn_test {

pid_t startServerProcess(const std::vector<std::string>& argv, std::string* firstLine) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A test process that dies at once (a sanitizer's halt) takes the
        // server with it, so that nothing keeps its output open.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Standard output becomes the pipe; closing both originals leaves descriptor 1 as the
        // child's one write end.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process; the pipe then closes and the parent sees end of file.
        _exit(127);
    }
    // While the parent held this write end, fgets would never see end of file from a dead child.
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    char line[4096];
    const bool started = out && std::fgets(line, sizeof line, out);
    if (out) std::fclose(out);
    if (!started) {
        stopServerProcess(pid);
        throw std::runtime_error("test server " + argv.back() + " did not start");
    }
    *firstLine = line;
    return pid;
}

// Zero and negative pids must not reach kill, where they address process groups or, for -1, all
// processes it may signal. waitpid reaps the child so no zombie stays.
void stopServerProcess(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

LocalHttpServer::LocalHttpServer(const std::string& filesRoot) {
    std::string line;
    pid_ = startServerProcess({"python3", std::string(VARN_SOURCE_DIR) + "/tests/support/http_server.py", filesRoot},
                              &line);
    port_ = std::atoi(line.c_str());
}

LocalHttpServer::~LocalHttpServer() { stopServerProcess(pid_); }

std::string LocalHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

LocalWebSocketServer::LocalWebSocketServer() {
    // A writable array, since mkdtemp replaces the X's in place.
    char folder[] = "/tmp/varn-ws-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
    folder_ = folder;
    std::string line;
    pid_ = startServerProcess({"/usr/bin/python3", std::string(VARN_SOURCE_DIR) + "/tests/support/ws_server.py", folder_},
                              &line);
    char cert[4096] = {};
    // Expects three ports and a path, as in "5001 5002 5003 /tmp/x/cert.pem". %4095s leaves room
    // for the terminator and stops at white space.
    if (std::sscanf(line.c_str(), "%d %d %d %4095s", &port_, &stallPort_, &tlsPort_, cert) != 4) {
        // A throwing constructor gets no destructor call, so the child is stopped here.
        stopServerProcess(pid_);
        throw std::runtime_error("test WebSocket server: unexpected first line " + line);
    }
    certificate_ = cert;
}

LocalWebSocketServer::~LocalWebSocketServer() {
    stopServerProcess(pid_);
    // rmdir removes only empty folders, so the files go first.
    std::remove((folder_ + "/cert.pem").c_str());
    std::remove((folder_ + "/key.pem").c_str());
    rmdir(folder_.c_str());
}

std::string LocalWebSocketServer::url(const std::string& path) const {
    return "ws://127.0.0.1:" + std::to_string(port_) + path;
}

std::string LocalWebSocketServer::stallUrl() const { return rawUrl("/"); }
std::string LocalWebSocketServer::rawUrl(const std::string& path) const {
    return "ws://127.0.0.1:" + std::to_string(stallPort_) + path;
}

std::string LocalWebSocketServer::tlsUrl(const std::string& path) const {
    return "wss://localhost:" + std::to_string(tlsPort_) + path;
}

int closedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname reads the choice back.
    addr.sin_port = 0;
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);
    return ntohs(addr.sin_port);
}

}  // namespace varn_test
