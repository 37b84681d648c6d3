#include "support/ReaddirFault.h"

#include <dirent.h>
#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

// The C library's own functions, whatever names the large-file interface
// gave them in this build.
#ifdef __USE_FILE_OFFSET64
constexpr const char* kReaddirName = "readdir64";
#else
constexpr const char* kReaddirName = "readdir";
#endif

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

struct Fault {
    bool armed = false;
    std::string pathPart;
    int goodEntries = 0;
    int error = 0;
    int failures = 0;
    std::map<DIR*, int> watched;  // open folders that fail, with the entries still allowed
};

std::mutex gMutex;

// Made on first use and never destroyed: folders are read before this
// file's globals would be constructed and after they would be gone.
Fault& fault() {
    static Fault* f = new Fault;
    return *f;
}

}  // namespace

extern "C" {

DIR* opendir(const char* name) {
    static auto realOpendir = real<DIR* (*)(const char*)>("opendir");
    DIR* dir = realOpendir(name);
    std::lock_guard<std::mutex> lock(gMutex);
    if (dir && fault().armed && std::string(name).find(fault().pathPart) != std::string::npos)
        fault().watched[dir] = fault().goodEntries;
    return dir;
}

struct dirent* readdir(DIR* dir) {
    static auto realReaddir = real<struct dirent* (*)(DIR*)>(kReaddirName);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = fault().watched.find(dir);
        if (it != fault().watched.end() && it->second-- <= 0) {
            ++fault().failures;
            errno = fault().error;
            return nullptr;
        }
    }
    return realReaddir(dir);
}

int closedir(DIR* dir) {
    static auto realClosedir = real<int (*)(DIR*)>("closedir");
    {
        std::lock_guard<std::mutex> lock(gMutex);
        fault().watched.erase(dir);
    }
    return realClosedir(dir);
}

}  // extern "C"

namespace varn_test {

ReaddirFault::ReaddirFault(std::string pathPart, int goodEntries, int error) {
    std::lock_guard<std::mutex> lock(gMutex);
    fault() = Fault{true, std::move(pathPart), goodEntries, error, 0, {}};
}

ReaddirFault::~ReaddirFault() {
    std::lock_guard<std::mutex> lock(gMutex);
    fault() = Fault{};
}

int ReaddirFault::failures() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return fault().failures;
}

}  // namespace varn_test
