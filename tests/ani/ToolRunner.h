#pragma once
// Runs a content tool built beside the tests (<build>/tools/<name>) the way
// a content author would, collecting its output and exit status.
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "support/TestSupport.h"

namespace ani_test {

inline std::string toolPath(const std::string& name) {
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string exe(self, static_cast<size_t>(n));
    std::string build = exe.substr(0, exe.rfind('/'));
    build = build.substr(0, build.rfind('/'));
    return build + "/tools/" + name;
}

struct ToolRun {
    int status;
    std::string output;
};

// A shell command line, with its output (both streams) and exit status.
inline ToolRun runCommand(const std::string& command) {
    ToolRun result{-1, ""};
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.output.append(buf, got);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline ToolRun runTool(const std::string& name, const std::string& args) {
    return runCommand(varn_test::targetCommand(toolPath(name)) + " " + args);
}

}  // namespace ani_test
