#pragma once
// What every program of the project answers the same way: --help (the
// usage on standard output, exit 0) and --version.
#include <cstdio>
#include <cstring>

namespace varn_tools {

// True when the arguments ask for the usage or the version: the answer is
// printed and the program exits 0.
inline bool answeredHelpOrVersion(int argc, char** argv, const char* program, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program, VARN_VERSION);
            return true;
        }
    }
    return false;
}

}  // namespace varn_tools
