#pragma once
// Helpers of the package tests: hex conversion, the development keys, and
// archives assembled field by field (to build the broken ones).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pack_test {

using Bytes = std::vector<unsigned char>;

Bytes fromHex(const std::string& hex);
std::string toHex(const unsigned char* p, size_t n);
inline std::string toHex(const Bytes& b) { return toHex(b.data(), b.size()); }
Bytes toBytes(const std::string& s);

// The development keys (settings loaded on first use).
const unsigned char* packageKey();
const unsigned char* afileKey();

// One index record as written to the decoded index.
struct RawRecord {
    std::uint32_t hash;
    std::uint32_t offset;
    std::uint32_t stored;
    std::uint32_t unpacked;
    std::string name;
    std::uint32_t nameLength;  // as written (normally name.size())
};
Bytes encodeRecords(const std::vector<RawRecord>& records);

// An archive from its parts: the header fields are given as they should
// read once deciphered; `body` follows the header (file data, then the
// stored index at indexOffset).
struct RawArchive {
    std::uint32_t indexOffset = 44;
    std::uint32_t indexChecksum = 0;
    std::uint32_t indexStoredSize = 0;
    std::uint32_t indexSize = 0;
    Bytes body;
    Bytes build() const;
};

// Stored file data for `plain` (zlib, whole blocks enciphered) under the
// development package key and this initial vector.
extern const unsigned char kTestIv[8];
Bytes storedData(const std::string& plain);

// An archive of `files` (stored data, placed right after the header)
// followed by an index made of `records` (LZW-coded, with its checksum).
Bytes archiveWithIndex(const Bytes& files, const Bytes& records);

// An archive of (name, contents) written by APkgWriter under the development
// package key and kTestIv, as bytes and as file text.
Bytes writtenArchive(const std::vector<std::pair<std::string, std::string>>& files);
std::string archiveOf(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace pack_test
