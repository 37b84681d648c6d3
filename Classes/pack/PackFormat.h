#pragma once
// The APKG archive format, shared by its one reader (APkg, and the registry's
// archives that keep only the index in memory) and its one writer (APkgWriter).
//
// Layout (unsigned 32-bit little-endian integers):
//   0  "APKG"
//   4  header checksum  | bytes 4..35 enciphered with DES-CBC under the
//   8  index offset     | package key and the initial vector at 36
//  12  index checksum   |
//  16  index stored size (bytes of the LZW stream)
//  20  index size (decoded)
//  24  12 bytes not interpreted
//  36  initial vector (plain)
// The header checksum is checksum_DW of bytes 8..43 once deciphered. The index
// block is an LZW stream (not enciphered) of 32-byte records, each followed by
// its name: name hash, data offset, stored size, unpacked size, name length,
// 12 bytes not interpreted. File data: a zlib stream enciphered with DES-CBC
// (the chain restarting from the archive's vector for every file) over its
// whole 8-byte blocks; the last stored size % 8 bytes are plain.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "pack/desParallel.h"

// One index record as held in memory.
struct FilePakIdxEx {
    std::uint32_t nameHash = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t storedSize = 0;
    std::uint32_t unpackedSize = 0;
    std::uint32_t nameLength = 0;
    std::uint32_t reserved[3] = {0, 0, 0};
    std::string name;
};

namespace pack {

constexpr size_t kPackHeaderSize = 44;
constexpr size_t kPackRecordFixedSize = 32;
// Buffers handed out by the readers carry at least this many zero bytes
// after the contents, so that text can be used as a C string.
constexpr size_t kTrailingZeros = 10;

// The decoded index: every record once, ordered by name hash and, under one
// hash, in index order; looked up by binary search on the hash.
class PackIndex {
public:
    using const_iterator = std::vector<FilePakIdxEx>::const_iterator;
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }
    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    void clear() { records_.clear(); }

    // The records under one hash, in index order: [first, second).
    std::pair<const FilePakIdxEx*, const FilePakIdxEx*> withHash(std::uint32_t hash) const;

    void reserve(size_t n) { records_.reserve(n); }
    void add(FilePakIdxEx&& record) { records_.push_back(std::move(record)); }
    // Orders what was added for look-up; call once after the last add.
    void finish();

private:
    std::vector<FilePakIdxEx> records_;
};

struct PackHeader {
    unsigned char raw[kPackHeaderSize] = {};  // deciphered copy
    std::uint32_t checksum = 0;
    std::uint32_t indexOffset = 0;
    std::uint32_t indexChecksum = 0;
    std::uint32_t indexStoredSize = 0;
    std::uint32_t indexSize = 0;
    const unsigned char* iv() const { return raw + 36; }
    bool empty() const { return indexStoredSize == 0 && indexSize == 0; }
};

enum class PackStatus {
    Ok,
    OpenFailed,       // "Failed open pack file : "
    ShortHeader,      // the file ends inside the 44-byte header
    BadMagic,         // "check pack header flag error! pack file : "
    BadHeaderChecksum,
    IndexOutsideFile, // "pack file seek error! pack file : "
    BadIndexStream,   // "decompress file idx block error! pack file : "
    BadIndexChecksum,
    RecordOutsideIndex,
    NoKey,
    Corrupted,        // memory exhausted while opening
};

// The last-error text of an opening failure.
std::string packErrorText(PackStatus status, const std::string& path);

// Copies and deciphers the header from the first `available` bytes of an
// archive and checks its magic and checksum.
PackStatus decodePackHeader(const unsigned char* bytes, size_t available, const unsigned char key[8],
                            PackHeader& out);
// Whether the index block lies inside a file of fileSize bytes.
PackStatus checkIndexPlacement(const PackHeader& header, std::uint64_t fileSize);
// Decodes the index block (header.indexStoredSize bytes) and fills `index`.
// May throw std::bad_alloc; the caller turns that into PackStatus::Corrupted.
PackStatus decodePackIndex(const unsigned char* block, const PackHeader& header, PackIndex& index);

// The package name hash (case-insensitive for ASCII).
std::uint32_t packNameHash(const char* name);
// The record for a name: the only record under its hash, or the first whose
// name is equal ignoring ASCII case; null when none.
const FilePakIdxEx* findPackRecord(const PackIndex& index, const char* name);

// Stored data of both container formats: deciphers `stored` (its whole
// 8-byte blocks; the rest is plain) into a scratch buffer of the calling
// thread, then inflates it into a new[] buffer of room for unpackedSize +
// kTrailingZeros bytes, followed by kTrailingZeros zero bytes. `stored` is
// not written. Returns null when the stream does not inflate within that
// room; *inflated = bytes produced.
unsigned char* decodeStoredData(const unsigned char* stored, size_t storedSize, size_t unpackedSize,
                                const DesDecipherKey& key, const unsigned char iv[8], size_t* inflated);
// The inverse: zlib's compress, then the whole blocks enciphered. False only
// when zlib fails or the result would not fit a 32-bit size.
bool encodeStoredData(const unsigned char* data, size_t size, const unsigned char key[8],
                      const unsigned char iv[8], std::vector<unsigned char>& out);

// DES-CBC over whole 8-byte blocks of n bytes (the rest left as it is).
void decipherWholeBlocks(unsigned char* data, size_t n, const unsigned char key[8], const unsigned char iv[8]);
void encipherWholeBlocks(unsigned char* data, size_t n, const unsigned char key[8], const unsigned char iv[8]);

std::uint32_t readLE32(const unsigned char* p);
void writeLE32(unsigned char* p, std::uint32_t v);

// Eight bytes from the system's random source, for new initial vectors.
bool randomInitialVector(unsigned char iv[8]);

}  // namespace pack
