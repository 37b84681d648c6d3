/*
 * Unpacks a zip into a folder with minizip, in two passes. The first collects the entry names and
 * refuses the whole archive if one fails isSafeArchiveEntryName(). The second rewinds and walks
 * the entries in the same order, pairing each stored name with minizip's current entry, creating
 * folders and writing files. The position lives in the minizip handle, so the helpers act on
 * whichever entry was selected last. An error in the second pass leaves the files written so far
 * for the caller to remove.
 */
#include "engine/update/ZipUnpacker.h"

#include <minizip/unzip.h>

#include <cstdio>
#include <memory>
#include <vector>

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

UnzipStatus extractCurrent(unzFile zip, const std::string& target, std::string* error) {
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
        // A positive result is a byte count, 0 is the end of the entry and a negative value an
        // error.
        int n = unzReadCurrentFile(zip, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (n < 0) { status = UnzipStatus::ReadError; break; }
        if (n == 0) break;
        if (std::fwrite(chunk.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            status = UnzipStatus::WriteError;
            break;
        }
    }
    // Buffered data may reach the disk only here, so a failed close counts as a write error. An
    // earlier error is kept, being the first cause.
    if (std::fclose(out) != 0 && status == UnzipStatus::Ok) status = UnzipStatus::WriteError;
    // A bad CRC shows up here.
    if (unzCloseCurrentFile(zip) != UNZ_OK && status == UnzipStatus::Ok) status = UnzipStatus::ReadError;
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

UnzipStatus unzipArchive(const std::string& zipPath, const std::string& destDir, const UnzipProgress& progress,
                         std::string* error) {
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
    int total = static_cast<int>(global.number_entry);

    // First pass: names only. Nothing is written unless every name is safe.
    std::vector<std::string> names;
    // For an empty archive the body does not run, so the result of the first positioning call goes
    // unexamined.
    for (int i = 0, r = unzGoToFirstFile(zip.get()); i < total; ++i, r = unzGoToNextFile(zip.get())) {
        unz_file_info64 info;
        std::string name;
        if (r != UNZ_OK || !currentName(zip.get(), &name, &info)) return UnzipStatus::ReadError;
        if (!isSafeArchiveEntryName(name)) {
            *error = "unsafe entry name: " + name;
            return UnzipStatus::UnsafeEntry;
        }
        names.push_back(name);
    }

    std::string dest = destDir;
    if (!dest.empty() && dest.back() != '/') dest += '/';
    if (!FileUtils::createDirectory(dest)) {
        *error = "cannot create " + dest;
        return UnzipStatus::WriteError;
    }
    // The first pass ran to the end of the entry list; without this rewind names[i] would not
    // match the current entry.
    unzGoToFirstFile(zip.get());
    for (int i = 0; i < total; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        std::string target = dest + name;
        if (name.back() == '/') {
            if (!FileUtils::createDirectory(target)) return UnzipStatus::WriteError;
        } else {
            // An archive need not list its folders, so the parent is derived from the name: "s/"
            // plus "a/b.png" needs "s/a".
            size_t slash = target.find_last_of('/');
            if (!FileUtils::createDirectory(target.substr(0, slash))) return UnzipStatus::WriteError;
            UnzipStatus s = extractCurrent(zip.get(), target, error);
            if (s != UnzipStatus::Ok) return s;
        }
        if (progress) progress(i + 1, total);
        // No step is made after the last entry, where minizip's end-of-list code would turn a
        // complete unpack into a read error.
        if (i + 1 < total && unzGoToNextFile(zip.get()) != UNZ_OK) return UnzipStatus::ReadError;
    }
    return UnzipStatus::Ok;
}

}  // namespace engine
