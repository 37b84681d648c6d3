/*
 * Turns archive bytes into a searchable index and stored file data into plain contents, and does
 * the reverse for file data. Opening runs decodePackHeader, checkIndexPlacement and
 * decodePackIndex in that order, since each relies on header fields the earlier steps have
 * checked. Look-ups then go through findPackRecord, whose record supplies the sizes for
 * decodeStoredData. Apart from one scratch buffer per thread, nothing is kept between calls.
 */
#include "pack/PackFormat.h"

#include <zlib.h>

#include <sys/random.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "pack/Inflate.h"
#include "pack/checksum.h"
#include "pack/des.h"
#include "pack/lzw.h"

namespace pack {

namespace {

// The name-hash table: a := 0x100001; two steps of a := (a * 125 + 3) mod
// 0x2AAAAB per entry, the first step's value in the high half.
struct SecTable {
    std::uint32_t v[256];
};

constexpr SecTable makeSecTable() {
    SecTable t{};
    std::uint32_t a = 0x100001;
    for (int i = 0; i < 256; ++i) {
        // For entry 0, 0x100001 * 125 + 3 = 131072128 leaves b = 0x2555C6, and the second step
        // gives a = 0x1036E2. Only the low 16 bits of each are stored, giving 0x55C636E2, but the
        // full a carries into the next entry.
        std::uint32_t b = (a * 125 + 3) % 0x2AAAAB;
        a = (b * 125 + 3) % 0x2AAAAB;
        t.v[i] = (b << 16) | (a & 0xFFFF);
    }
    return t;
}

constexpr SecTable kSecTable = makeSecTable();
static_assert(kSecTable.v[0] == 0x55C636E2 && kSecTable.v[1] == 0x76F8C1B1, "name-hash table");

unsigned char asciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool equalIgnoringAsciiCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    return true;
}

void copyKey(char dst[8], const unsigned char src[8]) { std::memcpy(dst, src, 8); }

}  // namespace

std::uint32_t readLE32(const unsigned char* p) {
    // Built from single bytes, so p needs no alignment: index records follow names of any length.
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit
    // an int. Bytes 2C 01 00 00 give 300.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void writeLE32(unsigned char* p, std::uint32_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = (v >> 24) & 0xFF;
}

std::string packErrorText(PackStatus status, const std::string& path) {
    switch (status) {
        case PackStatus::Ok: return "";
        case PackStatus::OpenFailed: return "Failed open pack file : " + path;
        case PackStatus::ShortHeader: return "pack file is shorter than its header! pack file : " + path;
        case PackStatus::BadMagic: return "check pack header flag error! pack file : " + path;
        case PackStatus::BadHeaderChecksum: return "check pack header checksum error! pack file : " + path;
        case PackStatus::IndexOutsideFile: return "pack file seek error! pack file : " + path;
        case PackStatus::BadIndexStream: return "decompress file idx block error! pack file : " + path;
        case PackStatus::BadIndexChecksum: return "check file idx block checksum error! pack file : " + path;
        case PackStatus::RecordOutsideIndex:
            return "file idx record runs past the end of the idx block! pack file : " + path;
        case PackStatus::NoKey: return "package key is not set (setting key_filepak)! pack file : " + path;
        case PackStatus::Corrupted: return "Failed open pack file : " + path + " it's may be corrupted!";
    }
    return "";
}

PackStatus decodePackHeader(const unsigned char* bytes, size_t available, const unsigned char key[8],
                            PackHeader& out) {
    if (available < kPackHeaderSize) return PackStatus::ShortHeader;
    std::memcpy(out.raw, bytes, kPackHeaderSize);
    if (std::memcmp(out.raw, "APKG", 4) != 0) return PackStatus::BadMagic;
    decipherWholeBlocks(out.raw + 4, 32, key, out.raw + 36);
    out.checksum = readLE32(out.raw + 4);
    out.indexOffset = readLE32(out.raw + 8);
    out.indexChecksum = readLE32(out.raw + 12);
    out.indexStoredSize = readLE32(out.raw + 16);
    out.indexSize = readLE32(out.raw + 20);
    // The 36 bytes from offset 8 include the initial vector but not the checksum itself. As the
    // sum is taken after deciphering, a wrong package key normally shows up here.
    if (out.checksum != checksum_DW(out.raw + 8, 36)) return PackStatus::BadHeaderChecksum;
    return PackStatus::Ok;
}

PackStatus checkIndexPlacement(const PackHeader& header, std::uint64_t fileSize) {
    // Added in 64 bits: offset 0xFFFFFFF0 with stored size 0x20 would wrap to 0x10 in 32 bits and
    // pass.
    if (std::uint64_t(header.indexOffset) + header.indexStoredSize > fileSize) return PackStatus::IndexOutsideFile;
    return PackStatus::Ok;
}

// The placement must have been checked, as indexStoredSize bytes are read from block without a
// further test. A status other than Ok can leave index partly filled and unordered, so the caller
// has to discard it.
PackStatus decodePackIndex(const unsigned char* block, const PackHeader& header, PackIndex& index) {
    index.clear();
    // A declared size that the stream cannot reach is refused before the
    // buffer for it is allocated.
    if (header.indexSize > lzw_max_decoded_size(long(header.indexStoredSize))) return PackStatus::BadIndexStream;
    std::vector<unsigned char> stored(block, block + header.indexStoredSize);
    std::vector<unsigned char> decoded(header.indexSize);
    long got = deLZW(decoded.data(), long(decoded.size()), stored.data(), long(stored.size()));
    if (got < 0) return PackStatus::BadIndexStream;
    // The decoder may use the room past what it decoded: a short stream
    // leaves zeros there, as the freshly sized buffer had them.
    std::fill(decoded.begin() + got, decoded.end(), 0);
    // Taken over the whole declared size, so a stream that decodes short passes only if the
    // recorded checksum counted the zeros.
    if (checksum_DW(decoded.data(), long(decoded.size())) != header.indexChecksum) return PackStatus::BadIndexChecksum;

    size_t pos = 0;
    const size_t end = decoded.size();
    while (pos < end) {
        if (end - pos < kPackRecordFixedSize) return PackStatus::RecordOutsideIndex;
        const unsigned char* r = decoded.data() + pos;
        FilePakIdxEx rec;
        rec.nameHash = readLE32(r);
        rec.dataOffset = readLE32(r + 4);
        rec.storedSize = readLE32(r + 8);
        rec.unpackedSize = readLE32(r + 12);
        rec.nameLength = readLE32(r + 16);
        for (int i = 0; i < 3; ++i) rec.reserved[i] = readLE32(r + 20 + 4 * i);
        // Compared with the room left rather than added to pos, so a huge length cannot wrap. With
        // 40 bytes left, a name of 8 fits and one of 9 is refused.
        if (rec.nameLength > end - pos - kPackRecordFixedSize) return PackStatus::RecordOutsideIndex;
        rec.name.assign(reinterpret_cast<const char*>(r + kPackRecordFixedSize), rec.nameLength);
        pos += kPackRecordFixedSize + rec.nameLength;
        index.add(std::move(rec));
    }
    index.finish();
    return PackStatus::Ok;
}

void PackIndex::finish() {
    // The sort must be stable: findPackRecord returns the first matching name under a hash, which
    // has to be the earlier one in the index.
    std::stable_sort(records_.begin(), records_.end(),
                     [](const FilePakIdxEx& a, const FilePakIdxEx& b) { return a.nameHash < b.nameHash; });
    records_.shrink_to_fit();
}

std::pair<const FilePakIdxEx*, const FilePakIdxEx*> PackIndex::withHash(std::uint32_t hash) const {
    auto range = std::equal_range(records_.begin(), records_.end(), hash,
                                  [](const auto& a, const auto& b) {
                                      // equal_range calls the comparison both ways round, record
                                      // against hash and hash against record, so the first
                                      // argument's type decides which side has the nameHash.
                                      if constexpr (std::is_same_v<std::decay_t<decltype(a)>, FilePakIdxEx>)
                                          return a.nameHash < b;
                                      else
                                          return a < b.nameHash;
                                  });
    const FilePakIdxEx* base = records_.data();
    return {base + (range.first - records_.begin()), base + (range.second - records_.begin())};
}

std::uint32_t packNameHash(const char* name) {
    std::uint32_t h1 = 0x7FED7FED, h2 = 0xEEEEEEEE;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        std::uint32_t u = asciiUpper(*p);
        // h2 takes in the h1 just computed, so the order of these two lines is part of the hash. u
        // is at most 255 and stays inside the table. An empty name skips the loop and hashes to
        // 0x7FED7FED.
        h1 = (h1 + h2) ^ kSecTable.v[u];
        h2 = u + 33 * h2 + h1 + 3;
    }
    return h1;
}

const FilePakIdxEx* findPackRecord(const PackIndex& index, const char* name) {
    auto [first, last] = index.withHash(packNameHash(name));
    if (first == last) return nullptr;
    // A lone record is accepted on its hash; stored names are compared only where several records
    // share it.
    if (last - first == 1) return first;
    for (const FilePakIdxEx* rec = first; rec != last; ++rec)
        if (equalIgnoringAsciiCase(rec->name, name)) return rec;
    return nullptr;
}

void decipherWholeBlocks(unsigned char* data, size_t n, const unsigned char key[8], const unsigned char iv[8]) {
    // cbc_crypt takes key and vector through writable pointers, so it gets copies.
    // decodePackHeader depends on this, as its vector lies in the header it checksums next.
    char k[8], v[8];
    copyKey(k, key);
    copyKey(v, iv);
    cbc_crypt(k, reinterpret_cast<char*>(data), unsigned(n & ~size_t(7)), kDesDecrypt, v);
}

void encipherWholeBlocks(unsigned char* data, size_t n, const unsigned char key[8], const unsigned char iv[8]) {
    char k[8], v[8];
    copyKey(k, key);
    copyKey(v, iv);
    cbc_crypt(k, reinterpret_cast<char*>(data), unsigned(n & ~size_t(7)), 0, v);
}

unsigned char* decodeStoredData(const unsigned char* stored, size_t storedSize, size_t unpackedSize,
                                const DesDecipherKey& key, const unsigned char iv[8], size_t* inflated) {
    // For 10 stored bytes, sizes up to 11351 pass (11351 / 1032 = 10) and 11352 is refused.
    if (!inflatedSizeIsPlausible(unpackedSize, storedSize)) return nullptr;
    if (unpackedSize > SIZE_MAX - 2 * kTrailingZeros) return nullptr;  // 32-bit size_t: the room would wrap
    // The deciphered stream goes into a buffer the thread keeps for the next
    // file; one for a file larger than that is only borrowed.
    constexpr size_t kKeptScratch = 1u << 20;
    thread_local std::vector<unsigned char> kept;
    std::vector<unsigned char> borrowed;
    std::vector<unsigned char>& scratch = storedSize <= kKeptScratch ? kept : borrowed;
    try {
        if (scratch.size() < storedSize) scratch.resize(storedSize);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // A stored size of 21 gives 16 bytes to decipher and 5 to copy as they are.
    const size_t whole = storedSize & ~size_t(7);
    des_cbc_decipher(key, stored, scratch.data(), whole, iv);
    std::memcpy(scratch.data() + whole, stored + whole, storedSize - whole);
    // Inflation is offered unpackedSize + 10 bytes as the format asks; the
    // buffer has 10 more, so that a stream that fills all of that room is
    // still followed by 10 zero bytes.
    const size_t room = unpackedSize + kTrailingZeros;
    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[room + kTrailingZeros]);
    if (!out) return nullptr;
    size_t produced = 0;
    if (!inflateStream(out.get(), room, scratch.data(), storedSize, &produced)) return nullptr;
    // With unpackedSize 100, room is 110 and the buffer 120 bytes: a stream of 100 bytes is
    // followed by 20 zeros, one of 110 by 10. A stream that yields less than unpackedSize is
    // accepted too.
    std::memset(out.get() + produced, 0, room + kTrailingZeros - produced);
    *inflated = produced;
    return out.release();
}

bool encodeStoredData(const unsigned char* data, size_t size, const unsigned char key[8],
                      const unsigned char iv[8], std::vector<unsigned char>& out) {
    uLongf bound = compressBound(uLong(size));
    if (bound > 0xFFFFFFFFu) return false;
    out.resize(bound);
    if (compress2(out.data(), &bound, data, uLong(size), Z_BEST_COMPRESSION) != Z_OK) return false;
    // compress2 has replaced bound with the real length. Trimming comes before enciphering because
    // that length decides which tail bytes stay plain.
    out.resize(bound);
    encipherWholeBlocks(out.data(), out.size(), key, iv);
    return true;
}

bool randomInitialVector(unsigned char iv[8]) { return getrandom(iv, 8, 0) == 8; }

}  // namespace pack
