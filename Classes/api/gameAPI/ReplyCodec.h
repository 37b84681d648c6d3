#pragma once
// The byte forms of the game server's protocol: enciphered request and reply
// bodies (DES-CBC under the script's key, initial vector = key XOR mask,
// PKCS #7 padding to 8 bytes) and compressed replies (0xAA 0xBB, the
// unpacked size as u32 little-endian, then a zlib stream).
#include <cstdint>
#include <string>

namespace api {

constexpr size_t kKeyBytes = 8;

// iv[i] = key[i] ^ mask[i] for i < 8. `key` has at least 8 bytes.
void deriveInitialVector(const char* key, const unsigned char mask[8], char iv[8]);

// Pads (1 to 8 bytes of value n) and enciphers `body` in place.
void encipherBody(std::string* body, const char* key, const unsigned char mask[8]);

enum class DecipherStatus { Ok, BadLength, BadPadding };
// Deciphers in place and drops the padding. A body that is empty or not a
// multiple of 8 long is left as it is (BadLength); so is the deciphered
// text when its padding does not check (BadPadding).
DecipherStatus decipherBody(std::string* body, const char* key, const unsigned char mask[8]);

// True when `body` is longer than 6 bytes and starts with 0xAA 0xBB.
bool isCompressedPayload(const std::string& body);
// Inflates a compressed payload into `out`. Returns zlib's result code
// (Z_OK = 0 on success); an unpacked size no deflate stream of that length
// can produce is refused as Z_DATA_ERROR before anything is allocated.
int inflatePayload(const std::string& body, std::string* out);

// Keeps ASCII letters, digits and "-._~", writes a space as "+" and every
// other byte as "%XX" (upper-case hexadecimal).
std::string UrlEncode(const std::string& text);
// "0"-"9" for 0-9, "A"-"F" for 10-15.
char ToHex(unsigned char nibble);

}  // namespace api
