/*
 * Implements the helpers the suites share: scoped objects for a scratch folder and for log
 * capture, a pump for main-thread tasks, and functions that find, quote and read things on disk.
 * The scoped objects change state outside themselves, a folder on disk or the global log sink, and
 * undo it in their destructors. The path helpers build on each other: the build folder is derived
 * from the executable's path, and the shell command from the argument list.
 */
#include "support/TestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/base/MainThread.h"
#include "engine/base/Settings.h"
#include "engine/platform/DirectoryList.h"
#include "engine/platform/FileUtils.h"

namespace varn_test {

ScratchDir::ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/varn-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = std::string(buf.data()) + "/";
}

ScratchDir::~ScratchDir() { engine::FileUtils::removeDirectory(path_); }

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::string full = path_ + name;
    size_t slash = full.find_last_of('/');
    // The name may hold folders: "assets/version" first creates "assets" in the scratch folder.
    engine::FileUtils::createDirectory(full.substr(0, slash));
    std::ofstream(full, std::ios::binary) << bytes;
}

LogCapture::LogCapture() {
    // The sink holds this object's address, so the capture must stay in place until its destructor
    // restores the previous sink.
    previous_ = engine::setLogSink([this](const std::string& line) { lines_.push_back(line); });
    engine::setLogQuiet(true);
}

LogCapture::~LogCapture() {
    engine::setLogQuiet(false);
    engine::setLogSink(previous_);
}

bool LogCapture::contains(const std::string& text) const {
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

bool pumpMainThreadUntil(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so one that already holds succeeds even with zero
    // seconds.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine::drainMainThreadTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void loadDevSettings() {
    // The static's initialiser runs once, so later calls do nothing.
    static bool loaded = engine::Settings::instance().loadFile(VARN_DEV_SETTINGS);
    (void)loaded;
}

std::vector<std::string> listFolder(const std::string& dir) {
    std::vector<std::string> names, shown;
    std::string error;
    if (!engine::listDirectory(dir, &names, &error)) ADD_FAILURE() << error;
    for (std::string& n : names)
        if (n[0] != '.') shown.push_back(std::move(n));
    std::sort(shown.begin(), shown.end());
    return shown;
}

std::vector<std::string> targetArgv(const std::string& program) {
    std::vector<std::string> words;
    // Splits on white space; an empty setting leaves the program as the only word.
    std::istringstream emulator(VARN_TARGET_RUN);
    for (std::string word; emulator >> word;) words.push_back(word);
    words.push_back(program);
    return words;
}

std::string targetCommand(const std::string& program) {
    std::string command;
    for (const std::string& word : targetArgv(program)) {
        if (!command.empty()) command += ' ';
        command += '\'';
        // A quote inside a word closes the quoting, adds an escaped quote and reopens it: it's
        // becomes 'it'\''s'.
        for (char c : word) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += '\'';
    }
    return command;
}

std::string selfPath() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

std::string buildDir() {
    const std::string exe = selfPath();
    // Drops two path parts: /b/tests/suite gives /b/tests, then /b.
    const std::string tests = exe.substr(0, exe.find_last_of('/'));
    return tests.substr(0, tests.find_last_of('/'));
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace varn_test
