/*
 * Collects encoded files in memory and assembles the archive at the end. AddFile encodes the data,
 * appends it to data_ and notes its place in records_; Finish builds the index from those records,
 * codes it and puts the header in front. Both steps use the same key and initial vector. Finish
 * leaves the collected files in place.
 */
#include "content/pack/APkgWriter.h"

#include <cstring>

#include "pack/checksum.h"
#include "pack/lzw.h"

namespace {
// Changes only a to z, whatever the locale; bytes of multi-byte characters pass through unchanged.
std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}
constexpr std::uint64_t kMaxArchive = 0xFFFFFFFFull;
}  // namespace

APkgWriter::APkgWriter(const unsigned char key[8], const unsigned char* iv) {
    std::memcpy(key_, key, 8);
    // A failure to get random bytes can't be returned from here, so it is remembered and reported
    // by Finish.
    if (iv) std::memcpy(iv_, iv, 8);
    else ivReady_ = pack::randomInitialVector(iv_);
}

bool APkgWriter::fail(const std::string& message) {
    lastError_ = message;
    return false;
}

bool APkgWriter::AddFile(const std::string& name, const void* data, size_t size) {
    if (name.empty()) return fail("empty file name");
    // The name is hashed as a C string below, so a NUL would cut the hash short while nameLength
    // still counted the full name.
    if (name.find('\0') != std::string::npos) return fail("file name holds a NUL byte: " + name);
    const std::string upper = upperAscii(name);
    for (const auto& r : records_)
        if (upperAscii(r.name) == upper) return fail("duplicate file name: " + name + " (already stored as " + r.name + ")");
    if (size > 0xFFFFFFFFu) return fail("file too large for the archive: " + name);

    std::vector<unsigned char> stored;
    if (!pack::encodeStoredData(static_cast<const unsigned char*>(data), size, key_, iv_, stored))
        return fail("failed to compress file: " + name);
    // Offsets count from the start of the archive, so this must be taken before the data is
    // appended. The first file lands directly after the header.
    const std::uint64_t offset = pack::kPackHeaderSize + data_.size();
    if (offset + stored.size() > kMaxArchive) return fail("archive would exceed 4 GiB at file: " + name);

    FilePakIdxEx rec;
    rec.nameHash = pack::packNameHash(name.c_str());
    rec.dataOffset = std::uint32_t(offset);
    rec.storedSize = std::uint32_t(stored.size());
    rec.unpackedSize = std::uint32_t(size);
    rec.nameLength = std::uint32_t(name.size());
    rec.name = name;
    // Record and data are added only after the last check, so a refused file leaves the writer
    // unchanged and further files can be added.
    records_.push_back(std::move(rec));
    data_.insert(data_.end(), stored.begin(), stored.end());
    return true;
}

bool APkgWriter::Finish(std::vector<unsigned char>& archive) {
    if (!ivReady_) return fail("no random initial vector available");
    std::vector<unsigned char> index;
    for (const auto& r : records_) {
        unsigned char fixed[pack::kPackRecordFixedSize] = {};
        pack::writeLE32(fixed, r.nameHash);
        pack::writeLE32(fixed + 4, r.dataOffset);
        pack::writeLE32(fixed + 8, r.storedSize);
        pack::writeLE32(fixed + 12, r.unpackedSize);
        pack::writeLE32(fixed + 16, r.nameLength);
        index.insert(index.end(), fixed, fixed + sizeof fixed);
        // The name follows its fixed part without a terminator; nameLength tells where the next
        // record starts.
        index.insert(index.end(), r.name.begin(), r.name.end());
    }
    if (index.size() > 0xFFFFFFFFu) return fail("index too large");

    std::vector<unsigned char> coded;
    // With no files the index is not coded at all, and both of its sizes in the header are 0.
    if (!index.empty()) {
        coded.assign(size_t(lzw_max_encoded_size(long(index.size()))), 0);
        long n = enLZW(coded.data(), long(coded.size()), index.data(), long(index.size()));
        if (n < 0) return fail("failed to encode the index");
        coded.resize(size_t(n));
    }
    const std::uint64_t indexOffset = pack::kPackHeaderSize + data_.size();
    if (indexOffset + coded.size() > kMaxArchive) return fail("archive would exceed 4 GiB");

    unsigned char header[pack::kPackHeaderSize] = {};
    std::memcpy(header, "APKG", 4);
    pack::writeLE32(header + 8, std::uint32_t(indexOffset));
    pack::writeLE32(header + 12, checksum_DW(index.data(), long(index.size())));
    pack::writeLE32(header + 16, std::uint32_t(coded.size()));
    pack::writeLE32(header + 20, std::uint32_t(index.size()));
    std::memcpy(header + 36, iv_, 8);
    // The order matters: this checksum covers bytes 8 to 43, so the fields and the initial vector
    // must already be in place, and it is taken before enciphering. The enciphered part is bytes 4
    // to 35, which leaves the "APKG" mark and the initial vector at 36 readable.
    pack::writeLE32(header + 4, checksum_DW(header + 8, 36));
    pack::encipherWholeBlocks(header + 4, 32, key_, iv_);

    archive.clear();
    archive.reserve(size_t(indexOffset + coded.size()));
    archive.insert(archive.end(), header, header + sizeof header);
    archive.insert(archive.end(), data_.begin(), data_.end());
    archive.insert(archive.end(), coded.begin(), coded.end());
    return true;
}
