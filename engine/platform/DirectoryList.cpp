/*
 * Collects a folder's entry names in one pass and reports all or nothing: an error part-way
 * empties the list again.
 */
#include "engine/platform/DirectoryList.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

namespace engine {

bool listDirectory(const std::string& dir, std::vector<std::string>* names, std::string* error) {
    names->clear();
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        if (error) *error = "cannot open folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    // readdir answers null both at the end and on an error; only errno tells.
    for (;;) {
        // Cleared before each call, because readdir leaves errno untouched at the end and a stale
        // value would look like a failure.
        errno = 0;
        dirent* entry = ::readdir(d);
        if (!entry) break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names->emplace_back(entry->d_name);
    }
    // Saved first, since closedir may change errno.
    const int failure = errno;
    ::closedir(d);
    if (failure != 0) {
        names->clear();
        if (error) *error = "cannot read folder " + dir + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

}  // namespace engine
