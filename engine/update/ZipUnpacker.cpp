#include "engine/update/ZipUnpacker.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/base/Settings.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {
// unique_ptr skips its deleter for a null pointer, so a failed open needs no closing.
struct ZipCloser {
    void operator()(void* z) const { unzClose(z); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

bool currentName(unzFile zip, std::string* name, unz_file_info64* info) {
    char buffer[1024];
    if (unzGetCurrentFileInfo64(zip, info, buffer, sizeof buffer, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // Names of up to 1023 bytes pass; at 1024 there would be no room for the terminator.
    if (info->size_filename >= sizeof buffer) return false;  // cut names are never trusted
    // The stated length is used rather than the first NUL, so an embedded NUL stays visible to the
    // name check.
    name->assign(buffer, info->size_filename);
    return true;
}

// `budget`: the bytes still allowed; what is written is taken from it.
UnzipStatus extractCurrent(unzFile zip, const std::string& target, uint64_t* budget, std::string* error) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) return UnzipStatus::ReadError;
    FILE* out = std::fopen(target.c_str(), "wb");
    if (!out) {
        unzCloseCurrentFile(zip);
        *error = "cannot create " + target;
        return UnzipStatus::WriteError;
    }
    std::vector<char> chunk(64 * 1024);
    UnzipStatus status = UnzipStatus::Ok;
    for (;;) {
        int n = unzReadCurrentFile(zip, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (n < 0) { status = UnzipStatus::ReadError; break; }
        if (n == 0) break;
        // Counted as inflated, not as the archive claims.
        if (static_cast<uint64_t>(n) > *budget) {
            status = UnzipStatus::TooLarge;
            *error = "the package unpacks to more than its limit (settings update_max_unpacked_mb, "
                     "update_max_unpack_ratio) at " + target;
            break;
        }
        *budget -= static_cast<uint64_t>(n);
        if (std::fwrite(chunk.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            status = UnzipStatus::WriteError;
            break;
        }
    }
    if (std::fclose(out) != 0 && status == UnzipStatus::Ok) status = UnzipStatus::WriteError;
    // A bad CRC shows up here.
    if (unzCloseCurrentFile(zip) != UNZ_OK && status == UnzipStatus::Ok) status = UnzipStatus::ReadError;
    if (status == UnzipStatus::TooLarge) std::remove(target.c_str());
    if (status != UnzipStatus::Ok && error->empty()) *error = "cannot unpack " + target;
    return status;
}
}  // namespace

// "a/b.png" and the folder entry "a/" pass; "/a", "C:x", "../a" and "a//b" are refused.
bool isSafeArchiveEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    // Control bytes (a NUL, a line break) could cut the name in two where
    // the installation journal or a C string reads it.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Whole parts are compared, so "a..b" is allowed while "a/../b" is not.
        if (part == "..") return false;
        if (part.empty() && slash != std::string::npos && slash + 1 != name.size()) return false;  // "a//b"
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

UnzipLimits unzipLimitsFor(uint64_t packageBytes) {
    Settings& settings = Settings::instance();
    const long mb = settings.getInt("update_max_unpacked_mb", 1024);
    const long ratio = settings.getInt("update_max_unpack_ratio", 100);
    const long entries = settings.getInt("update_max_entries", 20000);
    UnzipLimits limits;
    const uint64_t byMb = mb > 0 ? static_cast<uint64_t>(mb) << 20 : limits.maxTotalBytes;
    // At least 1 MiB by the ratio: a tiny package of a few files still goes in.
    const uint64_t byRatio = ratio > 0 && packageBytes < (UINT64_MAX / 2) / static_cast<uint64_t>(ratio)
                                 ? std::max<uint64_t>(packageBytes * static_cast<uint64_t>(ratio), 1u << 20)
                                 : byMb;
    limits.maxTotalBytes = std::min(byMb, byRatio);
    if (entries > 0) limits.maxEntries = static_cast<uint64_t>(entries);
    return limits;
}

UnzipStatus unzipArchive(const std::string& zipPath, const std::string& destDir, const UnzipProgress& progress,
                         std::string* error, const UnzipLimits& limits) {
    std::string ignored;
    if (!error) error = &ignored;
    error->clear();
    ZipHandle zip(unzOpen64(zipPath.c_str()));
    if (!zip) {
        *error = "cannot open " + zipPath;
        return UnzipStatus::CannotOpen;
    }
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) return UnzipStatus::ReadError;
    if (global.number_entry > limits.maxEntries) {
        *error = "the package has " + std::to_string(global.number_entry) + " entries, more than " +
                 std::to_string(limits.maxEntries) + " (setting update_max_entries)";
        return UnzipStatus::TooLarge;
    }
    int total = static_cast<int>(global.number_entry);
    uint64_t claimed = 0;

    // First pass: names only. Nothing is written unless every name is safe.
    std::vector<std::string> names;
    for (int i = 0, r = unzGoToFirstFile(zip.get()); i < total; ++i, r = unzGoToNextFile(zip.get())) {
        unz_file_info64 info;
        std::string name;
        if (r != UNZ_OK || !currentName(zip.get(), &name, &info)) return UnzipStatus::ReadError;
        if (!isSafeArchiveEntryName(name)) {
            *error = "unsafe entry name: " + name;
            return UnzipStatus::UnsafeEntry;
        }
        // What the entries claim is checked first, so that an honest bomb
        // writes nothing; what they really inflate to is counted as it goes.
        claimed += std::min<uint64_t>(info.uncompressed_size, limits.maxTotalBytes + 1);
        if (claimed > limits.maxTotalBytes) {
            *error = "the package claims more than its limit of " + std::to_string(limits.maxTotalBytes >> 20) +
                     " MiB unpacked (settings update_max_unpacked_mb, update_max_unpack_ratio)";
            return UnzipStatus::TooLarge;
        }
        names.push_back(name);
    }

    std::string dest = destDir;
    if (!dest.empty() && dest.back() != '/') dest += '/';
    if (!FileUtils::createDirectory(dest)) {
        *error = "cannot create " + dest;
        return UnzipStatus::WriteError;
    }
    unzGoToFirstFile(zip.get());
    uint64_t budget = limits.maxTotalBytes;
    for (int i = 0; i < total; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        std::string target = dest + name;
        if (name.back() == '/') {
            if (!FileUtils::createDirectory(target)) return UnzipStatus::WriteError;
        } else {
            size_t slash = target.find_last_of('/');
            if (!FileUtils::createDirectory(target.substr(0, slash))) return UnzipStatus::WriteError;
            UnzipStatus s = extractCurrent(zip.get(), target, &budget, error);
            if (s != UnzipStatus::Ok) return s;
        }
        if (progress) progress(i + 1, total);
        if (i + 1 < total && unzGoToNextFile(zip.get()) != UNZ_OK) return UnzipStatus::ReadError;
    }
    return UnzipStatus::Ok;
}

}  // namespace engine
