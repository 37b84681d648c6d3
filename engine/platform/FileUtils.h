#pragma once
// Files for the engine and everything above it: ordered search paths, full
// path resolution with a look-up cache, the writable folder, whole-file reads
// and folders. Thread-safe: the asynchronous loaders read off the main thread.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// Serves a whole-file read before the disk is asked (the package manager
// installs one so that reads come from "data.pkg"). Returns a new[] buffer
// and its size, or null to let the read fall through to the disk.
using FileReadHook = std::function<unsigned char*(const std::string& name, const char* mode, size_t* size)>;

class FileUtils {
public:
    static FileUtils& instance();

    // Relative search paths and relative names without a match are resolved
    // against the resource root (the application's assets on the device, the
    // game folder on the desktop). Default: the working directory.
    void setResourceRoot(const std::string& dir);
    const std::string& getResourceRoot() const { return resourceRoot_; }

    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    std::vector<std::string> getSearchPaths() const;

    // The first existing file among the search paths; absolute names are
    // returned as they are; when nothing matches, the name itself.
    std::string fullPathForFilename(const std::string& name);
    // `relative` resolved against the folder of the file `base`.
    static std::string fullPathFromRelativeFile(const std::string& relative, const std::string& base);
    void purgeCachedEntries();

    bool isFileExist(const std::string& name);
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

    // Whole-file read: a new[] buffer owned by the caller (one zero byte
    // follows the contents so text can be parsed in place), or null with
    // size 0. The read hook is asked first, then the disk through the
    // search paths. `mode` is "r" or "rb"; both read bytes unchanged.
    unsigned char* getFileData(const std::string& name, const char* mode, size_t* size);
    // The same without the read hook (for the hook itself to fall back on).
    unsigned char* getFileDataFromDisk(const std::string& name, const char* mode, size_t* size);
    std::string getStringFromFile(const std::string& name);
    void setFileReadHook(FileReadHook hook);

    // Writable folder, always ending in '/'. Defaults to the setting
    // "writable_path" or, when empty, the per-user data folder.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& dir);

    static bool isDirectoryExist(const std::string& dir);
    // Creates the folder and any missing parents.
    static bool createDirectory(const std::string& dir);
    static bool removeDirectory(const std::string& dir);  // recursive
    static bool removeFile(const std::string& path);
    // Writes through a temporary file and a rename, so a crash never leaves
    // half a file behind.
    // False with errno telling why when the file cannot be written.
    static bool writeFileAtomically(const std::string& path, const void* data, size_t size);

private:
    FileUtils();
    std::string resolveLocked(const std::string& name);

    mutable std::mutex mutex_;
    std::string resourceRoot_;
    std::vector<std::string> searchPaths_;
    std::map<std::string, std::string> fullPathCache_;
    std::string writablePath_;
    FileReadHook readHook_;
};

}  // namespace engine
