/*
 * Converts request and reply bodies between plain text and the forms sent to and from the server.
 * Enciphering and deciphering share the same key-and-mask derivation of the initial vector, so
 * both sides need the same pair. Compressed replies are recognised by isCompressedPayload, which
 * must accept a body before inflatePayload reads its header.
 */
#include "api/gameAPI/ReplyCodec.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "pack/Inflate.h"
#include "pack/des.h"

namespace api {

void deriveInitialVector(const char* key, const unsigned char mask[8], char iv[8]) {
    for (size_t i = 0; i < kKeyBytes; ++i) iv[i] = static_cast<char>(key[i] ^ static_cast<char>(mask[i]));
}

void encipherBody(std::string* body, const char* key, const unsigned char mask[8]) {
    // A full block is added when the length already fits: 13 bytes get 3 of value 3, 16 bytes get
    // 8 of value 8. The last byte therefore always tells how much to strip.
    size_t n = kKeyBytes - body->size() % kKeyBytes;
    body->append(n, static_cast<char>(n));
    char k[kKeyBytes], iv[kKeyBytes];
    std::memcpy(k, key, kKeyBytes);
    deriveInitialVector(key, mask, iv);
    cbc_crypt(k, &(*body)[0], static_cast<unsigned>(body->size()), 0, iv);
}

DecipherStatus decipherBody(std::string* body, const char* key, const unsigned char mask[8]) {
    if (body->empty() || body->size() % kKeyBytes != 0) return DecipherStatus::BadLength;
    // Work on a copy, so that a padding failure leaves the caller's bytes as they came.
    std::string plain = *body;
    char k[kKeyBytes], iv[kKeyBytes];
    std::memcpy(k, key, kKeyBytes);
    deriveInitialVector(key, mask, iv);
    cbc_crypt(k, &plain[0], static_cast<unsigned>(plain.size()), kDesDecrypt, iv);
    size_t n = static_cast<unsigned char>(plain.back());
    if (n == 0 || n > kKeyBytes || n >= plain.size()) return DecipherStatus::BadPadding;
    for (size_t i = plain.size() - n; i < plain.size(); ++i)
        if (static_cast<unsigned char>(plain[i]) != n) return DecipherStatus::BadPadding;
    plain.resize(plain.size() - n);
    body->swap(plain);
    return DecipherStatus::Ok;
}

bool isCompressedPayload(const std::string& body) {
    return body.size() > 6 && static_cast<unsigned char>(body[0]) == 0xAA &&
           static_cast<unsigned char>(body[1]) == 0xBB;
}

// Needs more than 6 bytes, or the subtraction for the stream length would wrap round.
int inflatePayload(const std::string& body, std::string* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    // Lowest byte first: 00 01 00 00 gives 256.
    uLong unpacked = uLong(p[2]) | uLong(p[3]) << 8 | uLong(p[4]) << 16 | uLong(p[5]) << 24;
    size_t streamLength = body.size() - 6;
    if (!pack::inflatedSizeIsPlausible(unpacked, streamLength)) return Z_DATA_ERROR;
    // At least one byte, so data() is a real pointer even for an unpacked size of 0.
    std::vector<unsigned char> buffer(unpacked ? unpacked : 1, 0);
    uLongf produced = unpacked;
    int result = uncompress(buffer.data(), &produced, p + 6, static_cast<uLong>(streamLength));
    // `out` changes only on success, and takes the size really produced rather than the announced
    // one.
    if (result == Z_OK) out->assign(reinterpret_cast<char*>(buffer.data()), produced);
    return result;
}

char ToHex(unsigned char nibble) { return static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10); }

std::string UrlEncode(const std::string& text) {
    std::string out;
    // Unsigned, so bytes from 0x80 up shift to a nibble of 8 to 15: 0xE9 becomes "%E9".
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += ToHex(c >> 4);
            out += ToHex(c & 15);
        }
    }
    return out;
}

}  // namespace api
