/*
 * Opens and builds AFLE containers in memory. Reading checks the magic and the minimum length,
 * picks the key, deciphers a copy of the header, then verifies size and checksum before any stored
 * data is inflated. Building runs the other way: the contents are encoded first, because the
 * header needs their stored size and checksum, and the header is enciphered last.
 */
#include "pack/AFile.h"

#include <cstring>
#include <memory>

#include "engine/platform/FileUtils.h"
#include "pack/PackFormat.h"
#include "pack/PackKeys.h"
#include "pack/checksum.h"

namespace {

constexpr size_t kHeaderSize = 36;

// The caller must have checked that n is at least 36, or the header copy would read past the input
// and n - kHeaderSize would wrap. size is written only on success.
unsigned char* openContainer(const unsigned char* data, unsigned int n, unsigned int& size, const unsigned char key[8]) {
    unsigned char header[kHeaderSize];
    std::memcpy(header, data, kHeaderSize);
    pack::decipherWholeBlocks(header + 4, 24, key, header + 28);
    const std::uint32_t storedSize = pack::readLE32(header + 4);
    const std::uint32_t unpackedSize = pack::readLE32(header + 8);
    const std::uint32_t checksum = pack::readLE32(header + 12);
    // With n = 100 at most 64 stored bytes can follow the header; a larger claim would make the
    // checksum read beyond the buffer.
    if (storedSize > n - kHeaderSize) return nullptr;

    const unsigned char* stored = data + kHeaderSize;
    if (checksum_DW(const_cast<unsigned char*>(stored), long(storedSize)) != checksum) return nullptr;
    DesDecipherKey prepared;
    des_prepare_decipher_key(key, &prepared);
    size_t inflated = 0;
    unsigned char* out = pack::decodeStoredData(stored, storedSize, unpackedSize, prepared, header + 28, &inflated);
    if (out) size = unsigned(inflated);
    return out;
}

bool hasContainerHeader(const unsigned char* data, unsigned int n) {
    return data && n >= kHeaderSize && std::memcmp(data, "AFLE", 4) == 0;
}

}  // namespace

unsigned char* AFile::DecryptBuffer(const unsigned char* data, unsigned int n, unsigned int& size, const std::string& key) {
    if (!hasContainerHeader(data, n)) return nullptr;
    unsigned char k[8];
    if (key.size() < 8) {
        if (!pack::keyFromSettings(pack::kAFileKeySetting, k)) return nullptr;
    } else {
        // A 10-byte key "abcdefghij" gives "cdefghij".
        std::memcpy(k, key.data() + key.size() - 8, 8);
    }
    return openContainer(data, n, size, k);
}

unsigned char* AFile::LoadToBuffer(const char* path, unsigned int& size, const std::string& key) {
    size_t length = 0;
    std::unique_ptr<unsigned char[]> raw(engine::FileUtils::instance().getFileData(path ? path : "", "rb", &length));
    if (!raw || length > 0xFFFFFFFFu) return nullptr;
    return DecryptBuffer(raw.get(), unsigned(length), size, key);
}

bool AFile::EncryptBuffer(const unsigned char* data, size_t n, const unsigned char key[8],
                          std::vector<unsigned char>& out, const unsigned char* iv) {
    unsigned char vector[8];
    if (iv) std::memcpy(vector, iv, 8);
    else if (!pack::randomInitialVector(vector)) return false;
    std::vector<unsigned char> stored;
    if (n > 0xFFFFFFFFu || !pack::encodeStoredData(data, n, key, vector, stored)) return false;

    unsigned char header[kHeaderSize] = {};
    std::memcpy(header, "AFLE", 4);
    pack::writeLE32(header + 4, std::uint32_t(stored.size()));
    pack::writeLE32(header + 8, std::uint32_t(n));
    // Taken over the enciphered bytes, so openContainer can compare it before it deciphers the
    // data.
    pack::writeLE32(header + 12, checksum_DW(stored.data(), long(stored.size())));
    std::memcpy(header + 28, vector, 8);
    // Must follow the field writes. Bytes 4 to 27 are covered, so the vector at 28 stays readable.
    pack::encipherWholeBlocks(header + 4, 24, key, vector);
    out.assign(header, header + kHeaderSize);
    out.insert(out.end(), stored.begin(), stored.end());
    return true;
}

unsigned char* des_decrypt(unsigned char* data, unsigned int length, unsigned int* size) {
    unsigned int ignored = 0;
    return AFile::DecryptBuffer(data, length, size ? *size : ignored, std::string());
}
