/*
 * Finds changed files below a folder through inotify and gathers the script errors logged during a
 * reload. FolderWatch::start() opens the descriptor and addTree() registers the root and its
 * folders; takeChanges() drains the queued events, maps each watch descriptor back to its folder
 * and adds folders that appear later. ReloadReport stands apart: between begin() and end() it
 * takes the place of the log sink.
 */
#include "Watch.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"

namespace varn_runner {

namespace {
const uint32_t kMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE;

// The prefix ends in a slash so that "/game/saved" is not under "/game/save"; the folder itself
// counts as under. With an empty `folder` nothing is under it, so nothing is ignored.
bool isUnder(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    std::string prefix = folder;
    if (prefix.back() != '/') prefix += '/';
    return path.compare(0, prefix.size(), prefix) == 0 || path + "/" == prefix;
}
}  // namespace

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) close(fd_);
}

bool FolderWatch::start(const std::string& root, const std::string& ignored, std::string* error) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        *error = std::string("cannot watch files: ") + std::strerror(errno);
        return false;
    }
    root_ = root;
    ignored_ = ignored;
    addTree(root);
    if (folders_.empty()) {
        *error = "cannot watch " + root + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void FolderWatch::addTree(const std::string& folder) {
    if (isUnder(folder, ignored_)) return;
    const int wd = inotify_add_watch(fd_, folder.c_str(), kMask);
    if (wd < 0) return;
    folders_.emplace_back(wd, folder);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;  // ".", "..", hidden folders (version control)
        const std::string path = folder + "/" + entry->d_name;
        struct stat st;
        // lstat does not follow links, so a link back to a parent folder cannot make this recurse
        // without end.
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) addTree(path);
    }
    closedir(dir);
}

std::vector<std::string> FolderWatch::takeChanges() {
    std::vector<std::string> changes;
    if (fd_ < 0) return changes;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        // The descriptor does not block: read() fails once the queue is empty, which ends the
        // loop.
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            std::string folder;
            // There is no break: a folder renamed inside the tree keeps its descriptor and is
            // added again under its new path, so the last match is the current one.
            for (const auto& f : folders_)
                if (f.first == e->wd) folder = f.second;
            if (folder.empty() || e->len == 0 || e->name[0] == '.') continue;
            const std::string path = folder + "/" + e->name;
            if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO))) addTree(path);
            if ((e->mask & IN_ISDIR) || (e->mask & IN_CREATE)) continue;  // a new file counts once written
            const std::string relative = path.substr(root_.size() + (root_.back() == '/' ? 0 : 1));
            bool seen = false;
            for (const std::string& c : changes) seen = seen || c == relative;
            if (!seen) changes.push_back(relative);
        }
    }
    return changes;
}

void ReloadReport::begin() {
    errors_.clear();
    // The sink holds `this` and passes each line on to the earlier one, so the report must outlive
    // the reload and end() must come before another begin().
    previous_ = engine::setLogSink([this](const std::string& line) {
        if (previous_) previous_(line);
        static const char kTag[] = "[LUA ERROR] ";
        if (line.compare(0, sizeof kTag - 1, kTag) != 0) return;
        // Chunks are named after their files ("su:3:", "mod.lua:2:").
        errors_.push_back(line.substr(sizeof kTag - 1));
    });
}

std::vector<std::string> ReloadReport::end() {
    engine::setLogSink(previous_);
    previous_ = nullptr;
    if (errors_.empty()) {
        std::printf("varn-run: scripts reloaded\n");
    } else {
        for (const std::string& e : errors_) std::printf("varn-run: script error during the reload: %s\n", e.c_str());
    }
    std::fflush(stdout);
    return errors_;
}

}  // namespace varn_runner
