#pragma once
// Helpers shared by the test suites: a scratch folder per test, captured
// log lines, and the development settings.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace varn_test {

// A fresh folder under the system's temporary folder, removed on destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }  // ends with '/'
    std::string file(const std::string& name) const { return path_ + name; }
    void write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

// Collects every log line while it lives (and keeps standard error quiet).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(const std::string& text) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    engine::LogSink previous_;
};

// Runs the main-thread tasks that workers hand over until `done` is true;
// false when `seconds` pass first.
bool pumpMainThreadUntil(const std::function<bool()>& done, double seconds = 20);

// Starting a program the build made (a tool, varn-run, a copy of the test
// itself): a cross build runs it under the emulator it was configured with.
// The words of the command, program first after the emulator's...
std::vector<std::string> targetArgv(const std::string& program);
// ...and the same as a shell command line, every word quoted.
std::string targetCommand(const std::string& program);
// This test executable's own path.
std::string selfPath();

// Loads the development settings file once.
void loadDevSettings();
std::string readFile(const std::string& path);
// The names in a folder, sorted, without those starting with '.'; a folder
// that cannot be read to its end fails the running test.
std::vector<std::string> listFolder(const std::string& dir);

// The build tree holding the running test executable (build/<preset>),
// where the tools, the runner and the prepared demo are.
std::string buildDir();

}  // namespace varn_test
