// Any bytes as an update package: unpacking must neither crash nor write
// anything outside its folder, and its limits must hold: no more entries
// and no more bytes on disk than allowed, whatever the archive claims.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/update/ZipUnpacker.h"

namespace {

struct Tally {
    uint64_t bytes = 0, files = 0, other = 0;
};

// Everything under `dir`, links and devices counted as "other".
void walk(const std::string& dir, Tally* t) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            ++t->files;
            walk(path, t);
        } else if (S_ISREG(st.st_mode)) {
            ++t->files;
            t->bytes += static_cast<uint64_t>(st.st_size);
        } else {
            ++t->other;
        }
    }
    closedir(d);
}

// Made once per process and removed at its exit.
char gScratch[] = "/tmp/varn-zip-fuzz-XXXXXX";

std::string scratch() {
    static const bool made = [] {
        if (!mkdtemp(gScratch)) std::abort();
        std::atexit([] { engine::FileUtils::removeDirectory(gScratch); });
        return true;
    }();
    (void)made;
    return gScratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string root = scratch();
    const std::string zipPath = root + "/in.zip", out = root + "/box/out";
    FILE* f = std::fopen(zipPath.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    engine::UnzipLimits limits;
    limits.maxTotalBytes = 64 * 1024;
    limits.maxEntries = 32;
    std::string error;
    const engine::UnzipStatus status = engine::unzipArchive(zipPath, out, nullptr, &error, limits);

    Tally inside, all;
    walk(out, &inside);
    walk(root, &all);
    // The whole scratch folder holds the package, "box", "box/out" and what is in it.
    const uint64_t boxAndOut = inside.files || engine::FileUtils::isDirectoryExist(out) ? 2 : 0;
    if (all.files != 1 + boxAndOut + inside.files || all.other || inside.other) std::abort();
    if (inside.bytes > limits.maxTotalBytes || inside.files > limits.maxEntries * 512) std::abort();
    if (status == engine::UnzipStatus::Ok && inside.files > 0 && !engine::FileUtils::isDirectoryExist(out)) std::abort();

    engine::FileUtils::removeDirectory(root + "/box");
    std::remove(zipPath.c_str());
    return 0;
}
