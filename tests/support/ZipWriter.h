#pragma once
// Writes a zip archive with minizip: entries in the order given, deflated;
// a name ending in '/' is a folder entry. Names are written as they are
// (tests make unsafe ones on purpose).
#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

namespace varn_test {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

inline bool writeZip(const std::string& path, const ZipEntries& entries) {
    zipFile z = zipOpen64(path.c_str(), 0);
    if (!z) return false;
    bool ok = true;
    for (const auto& e : entries) {
        ok = ok && zipOpenNewFileInZip64(z, e.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6,
                                         0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(z, e.second.data(), static_cast<unsigned>(e.second.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(z) == ZIP_OK;
    }
    return zipClose(z, nullptr) == ZIP_OK && ok;
}

}  // namespace varn_test
