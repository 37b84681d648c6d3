#pragma once
// Writes APKG archives that APkg reads: files in the order added, then the
// LZW-coded index. Names are stored as given; a name that equals an earlier
// one ignoring ASCII case is refused (the reader could not tell them apart).
#include <string>
#include <vector>

#include "pack/PackFormat.h"

class APkgWriter {
public:
    // key: the package key; iv: the archive's initial vector (random when null).
    explicit APkgWriter(const unsigned char key[8], const unsigned char* iv = nullptr);

    bool AddFile(const std::string& name, const void* data, size_t size);
    // The whole archive; false (with a last error) when it cannot be made.
    bool Finish(std::vector<unsigned char>& archive);

    const std::string& GetLastError() const { return lastError_; }
    size_t GetFileCount() const { return records_.size(); }

private:
    bool fail(const std::string& message);

    unsigned char key_[8];
    unsigned char iv_[8];
    bool ivReady_ = true;
    std::vector<FilePakIdxEx> records_;
    std::vector<unsigned char> data_;  // file data as it follows the header
    std::string lastError_;
};
