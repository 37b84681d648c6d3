/*
 * Builds package archives in memory for tests, either through the real writer or field by field,
 * so that a chosen field can be wrong. In the second route archiveWithIndex compresses the encoded
 * records, computes their checksum and fills a RawArchive, whose build seals the header and
 * appends the body. Both routes use one fixed initial vector and the package key, which is read
 * from the development settings on first use.
 */
#include "PackTestSupport.h"

#include <cstring>
#include <stdexcept>

#include "content/pack/APkgWriter.h"
#include "pack/PackFormat.h"
#include "pack/PackKeys.h"
#include "pack/checksum.h"
#include "pack/lzw.h"
#include "support/TestSupport.h"

namespace pack_test {

const unsigned char kTestIv[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};

// Characters that are not hex digits are skipped, even between the two halves of a byte, and an
// unpaired last digit is dropped: "1 0-3" gives the single byte 0x10.
Bytes fromHex(const std::string& hex) {
    Bytes out;
    int high = -1;
    for (char c : hex) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) continue;
        if (high < 0) high = d;
        else {
            out.push_back(static_cast<unsigned char>(high * 16 + d));
            high = -1;
        }
    }
    return out;
}

std::string toHex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

Bytes toBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

namespace {
struct Keys {
    unsigned char package[8];
    unsigned char afile[8];
    Keys() {
        varn_test::loadDevSettings();
        if (!pack::keyFromSettings(pack::kPackageKeySetting, package) ||
            !pack::keyFromSettings(pack::kAFileKeySetting, afile))
            throw std::runtime_error("development keys missing");
    }
};
// Built on the first call, so settings are loaded only when a key is needed. If the constructor
// throws, the next call tries again. The returned pointers stay valid until the program ends.
const Keys& keys() {
    static Keys k;
    return k;
}
}  // namespace

const unsigned char* packageKey() { return keys().package; }
const unsigned char* afileKey() { return keys().afile; }

// The fixed part takes 32 bytes, of which the last 12 stay zero. nameLength is written as given,
// so a record may claim 300 name bytes and carry three.
Bytes encodeRecords(const std::vector<RawRecord>& records) {
    Bytes out;
    for (const auto& r : records) {
        unsigned char fixed[32] = {};
        pack::writeLE32(fixed, r.hash);
        pack::writeLE32(fixed + 4, r.offset);
        pack::writeLE32(fixed + 8, r.stored);
        pack::writeLE32(fixed + 12, r.unpacked);
        pack::writeLE32(fixed + 16, r.nameLength);
        out.insert(out.end(), fixed, fixed + 32);
        out.insert(out.end(), r.name.begin(), r.name.end());
    }
    return out;
}

Bytes RawArchive::build() const {
    unsigned char header[44] = {};
    std::memcpy(header, "APKG", 4);
    pack::writeLE32(header + 8, indexOffset);
    pack::writeLE32(header + 12, indexChecksum);
    pack::writeLE32(header + 16, indexStoredSize);
    pack::writeLE32(header + 20, indexSize);
    std::memcpy(header + 36, kTestIv, 8);
    // The order matters: the checksum covers bytes 8 to 43, so the fields and the initial vector
    // must be in place, and it is itself enciphered next. Enciphering covers bytes 4 to 35, which
    // leaves the magic and the vector readable.
    pack::writeLE32(header + 4, checksum_DW(header + 8, 36));
    pack::encipherWholeBlocks(header + 4, 32, packageKey(), kTestIv);
    Bytes out(header, header + 44);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes storedData(const std::string& plain) {
    Bytes out;
    pack::encodeStoredData(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), packageKey(), kTestIv, out);
    return out;
}

Bytes archiveWithIndex(const Bytes& files, const Bytes& records) {
    RawArchive raw;
    raw.body = files;
    Bytes coded(size_t(lzw_max_encoded_size(long(records.size()))));
    long n = enLZW(coded.data(), long(coded.size()), const_cast<unsigned char*>(records.data()), long(records.size()));
    coded.resize(size_t(n < 0 ? 0 : n));
    raw.indexOffset = std::uint32_t(44 + files.size());
    raw.indexStoredSize = std::uint32_t(coded.size());
    raw.indexSize = std::uint32_t(records.size());
    // Taken over the decoded records, not the LZW stream, so it can only be checked after
    // decoding.
    raw.indexChecksum = checksum_DW(const_cast<unsigned char*>(records.data()), long(records.size()));
    raw.body.insert(raw.body.end(), coded.begin(), coded.end());
    return raw.build();
}

Bytes writtenArchive(const std::vector<std::pair<std::string, std::string>>& files) {
    APkgWriter writer(packageKey(), kTestIv);
    for (const auto& f : files)
        if (!writer.AddFile(f.first, f.second.data(), f.second.size()))
            throw std::runtime_error(writer.GetLastError());
    Bytes out;
    if (!writer.Finish(out)) throw std::runtime_error(writer.GetLastError());
    return out;
}

std::string archiveOf(const std::vector<std::pair<std::string, std::string>>& files) {
    Bytes b = writtenArchive(files);
    return std::string(b.begin(), b.end());
}

}  // namespace pack_test
