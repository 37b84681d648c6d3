#pragma once
// The watch mode of varn-run (--watch): the game folder and every folder
// below it are watched with inotify; when a file is written, moved in or
// removed, the scripts are reloaded through World's script reload on the
// next frame. What a reload reports as script errors is printed with the
// file and line; the run goes on, and the next change reloads again.
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace varn_runner {

class FolderWatch {
public:
    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches `root` and its folders; paths under `ignored` (the writable
    // folder, when it lies inside) do not count. False with the reason.
    bool start(const std::string& root, const std::string& ignored, std::string* error);
    // The files changed since the last call (relative to the root), without
    // waiting; folders made since are watched from now on.
    std::vector<std::string> takeChanges();

private:
    void addTree(const std::string& folder);
    int fd_ = -1;
    std::string root_, ignored_;
    std::vector<std::pair<int, std::string>> folders_;  // watch descriptor, folder
};

// Collects the script errors that the log reports during one reload and
// prints them, each with its file and line.
class ReloadReport {
public:
    void begin();
    // Prints "varn-run: scripts reloaded" or each error; returns the errors.
    std::vector<std::string> end();

private:
    std::vector<std::string> errors_;
    engine::LogSink previous_;
};

}  // namespace varn_runner
