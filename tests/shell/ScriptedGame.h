#pragma once
// A game folder made by a test from a start-up script (protected with the
// development key), and varn-run started on it headless.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Settings.h"
#include "pack/AFile.h"
#include "support/TestSupport.h"

namespace varn_test {

class ScriptedGame {
public:
    // False when the script cannot be wrapped (no development key).
    bool write(const char* startupScript) {
        loadDevSettings();
        const std::vector<unsigned char> key = engine::Settings::instance().getBytes("key_afile");
        std::vector<unsigned char> wrapped;
        if (key.size() != 8 ||
            !AFile::EncryptBuffer(reinterpret_cast<const unsigned char*>(startupScript),
                                  std::char_traits<char>::length(startupScript), key.data(), wrapped))
            return false;
        dir.write("game/scripts/su", std::string(wrapped.begin(), wrapped.end()));
        dir.write("game/assets/version",
                  "<?xml version=\"1.0\"?>\n<conf platform=\"desktop\" pub=\"1\" major=\"1\" minor=\"0\" tiny=\"0\"/>\n");
        return true;
    }

    // Runs the game headless at 320x200 with `extra` options; the exit code,
    // with standard output and error in `output`.
    int run(const std::string& extra, std::string* output) const {
        const std::string command = targetCommand(VARN_RUNNER) + " " + dir.file("game") +
                                    " --headless --size 320x200 --writable " + dir.file("w") + " " + extra + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        std::array<char, 512> buffer;
        while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output->append(buffer.data(), n);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string file(const std::string& name) const { return dir.file(name); }

    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    ScratchDir dir;
};

}  // namespace varn_test
