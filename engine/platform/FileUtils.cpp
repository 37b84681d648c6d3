/*
 * Turns names into paths and reads, writes and removes files through POSIX calls. A read asks the
 * hook first and then the disk, where the name is resolved through the cache, the search paths in
 * order and the resource root. A change to the root or the search paths empties the cache, since
 * cached results depend on both. The mutex is not recursive, so code holding it must not call a
 * public method that locks it again.
 */
#include "engine/platform/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/base/Log.h"
#include "engine/base/Settings.h"
#include "engine/platform/DirectoryList.h"

namespace engine {

namespace {
bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty string stays empty, so an empty search path means the resource root itself and not "/".
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::string defaultWritablePath() {
    std::string configured = Settings::instance().getString("writable_path");
    if (!configured.empty()) return withSlash(configured);
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // With XDG_DATA_HOME unset or empty and HOME at /home/a, the result is
    // /home/a/.local/share/varn/.
    std::string base = (xdg && *xdg) ? xdg : std::string(home ? home : "/tmp") + "/.local/share";
    return base + "/varn/";
}
}  // namespace

FileUtils& FileUtils::instance() {
    static FileUtils utils;
    return utils;
}

FileUtils::FileUtils() {
    char cwd[4096];
    resourceRoot_ = withSlash(getcwd(cwd, sizeof cwd) ? cwd : ".");
}

void FileUtils::setResourceRoot(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    resourceRoot_ = withSlash(dir);
    fullPathCache_.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.clear();
    for (const auto& p : paths) searchPaths_.push_back(withSlash(p));
    fullPathCache_.clear();
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (front) searchPaths_.insert(searchPaths_.begin(), withSlash(path));
    else searchPaths_.push_back(withSlash(path));
    fullPathCache_.clear();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return searchPaths_;
}

// Needs mutex_ held by the caller. With root /game/, search path res/ and name a.png, it tries
// /game/res/a.png and then /game/a.png; an absolute search path is used without the root. A cached
// hit is returned without another look at the disk, so a file deleted since, or one added to an
// earlier search path, goes unnoticed until the cache is emptied.
std::string FileUtils::resolveLocked(const std::string& name) {
    if (name.empty() || isAbsolutePath(name)) return name;
    auto cached = fullPathCache_.find(name);
    if (cached != fullPathCache_.end()) return cached->second;
    for (const auto& dir : searchPaths_) {
        std::string candidate = (isAbsolutePath(dir) ? dir : resourceRoot_ + dir) + name;
        if (isRegularFile(candidate)) {
            fullPathCache_.emplace(name, candidate);
            return candidate;
        }
    }
    std::string atRoot = resourceRoot_ + name;
    if (isRegularFile(atRoot)) {
        fullPathCache_.emplace(name, atRoot);
        return atRoot;
    }
    return name;  // not cached: the file may appear later
}

std::string FileUtils::fullPathForFilename(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return resolveLocked(name);
}

// Works on the text alone: "b.png" against "ui/a.plist" gives "ui/b.png", and a base without a
// slash gives "b.png".
std::string FileUtils::fullPathFromRelativeFile(const std::string& relative, const std::string& base) {
    size_t slash = base.find_last_of('/');
    return slash == std::string::npos ? relative : base.substr(0, slash + 1) + relative;
}

void FileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(mutex_);
    fullPathCache_.clear();
}

bool FileUtils::isFileExist(const std::string& name) {
    return isRegularFile(fullPathForFilename(name));
}

unsigned char* FileUtils::getFileData(const std::string& name, const char* mode, size_t* size) {
    FileReadHook hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied so that the hook runs outside the lock: it may fall back on getFileDataFromDisk,
        // which locks the mutex again to resolve the name.
        hook = readHook_;
    }
    if (hook) {
        if (unsigned char* served = hook(name, mode, size)) return served;
    }
    return getFileDataFromDisk(name, mode, size);
}

unsigned char* FileUtils::getFileDataFromDisk(const std::string& name, const char* mode, size_t* size) {
    size_t dummy;
    if (!size) size = &dummy;
    *size = 0;
    std::string path = fullPathForFilename(name);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return nullptr;
    struct stat st;
    // fopen for reading can succeed on a folder, so the type is checked on the open file, which
    // also ties the size to the very file being read.
    if (::fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    size_t length = static_cast<size_t>(st.st_size);
    auto* buffer = new unsigned char[length + 1];
    size_t got = std::fread(buffer, 1, length, file.get());
    // A file that shrank after fstat gives a short read, which counts as a failure; *size is still
    // 0 then.
    if (got != length) {
        delete[] buffer;
        return nullptr;
    }
    buffer[length] = 0;
    *size = length;
    return buffer;
}

std::string FileUtils::getStringFromFile(const std::string& name) {
    size_t size = 0;
    std::unique_ptr<unsigned char[]> data(getFileData(name, "r", &size));
    return data ? std::string(reinterpret_cast<char*>(data.get()), size) : std::string();
}

void FileUtils::setFileReadHook(FileReadHook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    readHook_ = std::move(hook);
}

std::string FileUtils::getWritablePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writablePath_.empty() ? defaultWritablePath() : writablePath_;
}

void FileUtils::setWritablePath(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    writablePath_ = dir.empty() ? std::string() : withSlash(dir);
}

bool FileUtils::isDirectoryExist(const std::string& dir) {
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::createDirectory(const std::string& dir) {
    if (dir.empty()) return false;
    if (isDirectoryExist(dir)) return true;
    std::string path;
    size_t start = 0;
    // Makes each prefix in turn: "/a/b" gives "", "/a" and "/a/b", and the empty one from the
    // leading slash is skipped.
    while (start <= dir.size()) {
        size_t slash = dir.find('/', start);
        path = dir.substr(0, slash == std::string::npos ? dir.size() : slash);
        // EEXIST is tolerated because another thread or process may create the folder between the
        // test and mkdir; the check after the loop still rejects a plain file of that name.
        if (!path.empty() && !isDirectoryExist(path) && ::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return isDirectoryExist(dir);
}

bool FileUtils::removeDirectory(const std::string& dir) {
    std::vector<std::string> names;
    std::string error;
    if (!listDirectory(dir, &names, &error)) {
        if (!isDirectoryExist(dir)) return true;  // nothing to remove
        log("FileUtils: %s", error.c_str());
        return false;
    }
    bool ok = true;
    for (const std::string& n : names) {
        std::string child = withSlash(dir) + n;
        struct stat st;
        // lstat does not follow links, so a symbolic link to a folder is unlinked and the folder
        // behind it keeps its contents. The removal stands left of "&& ok" so that it runs even
        // after an earlier entry failed.
        if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ok = removeDirectory(child) && ok;
        else ok = (::unlink(child.c_str()) == 0) && ok;
    }
    return (::rmdir(dir.c_str()) == 0) && ok;
}

bool FileUtils::removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool FileUtils::writeFileAtomically(const std::string& path, const void* data, size_t size) {
    // A temporary of its own beside the target, so that two writers of one
    // file never share it; the rename is the only moment the file changes.
    std::string temp = path + ".XXXXXX";
    // mkstemp replaces the X's in place and gives the file owner-only access, hence the chmod
    // before the rename.
    int fd = ::mkstemp(&temp[0]);
    if (fd < 0) return false;
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        const int reason = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = reason;
        return false;
    }
    // fflush hands the buffered bytes to the system and fsync pushes them to the disk before the
    // rename makes them visible. Each call stands left of "&& ok", so fclose runs even after a
    // failed write.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    ok = ok && ::chmod(temp.c_str(), 0644) == 0;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        const int reason = errno;  // the caller's reason, not the clean-up's
        std::remove(temp.c_str());
        errno = reason;
        return false;
    }
    return true;
}

}  // namespace engine
