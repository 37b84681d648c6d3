#pragma once
// The AFLE protected single-file container:
//   0  "AFLE"
//   4  stored size     | bytes 4..27 enciphered with DES-CBC under the file's
//   8  unpacked size   | key and the initial vector at 28
//  12  checksum_DW of the stored data as stored (still enciphered)
//  16  12 bytes not interpreted
//  28  initial vector (plain)
//  36  stored data: a zlib stream enciphered like package files (whole
//      blocks, chain from the vector); bytes after it are ignored.
// Every failure gives null without a message; no partial output is handed out.
#include <string>
#include <vector>

class AFile {
public:
    // Key strings shorter than 8 bytes select the default key (the setting
    // "key_afile"); otherwise their last 8 bytes are the key.
    static unsigned char* LoadToBuffer(const char* path, unsigned int& size, const std::string& key);
    // New[] buffer with the contents followed by at least 10 zero bytes, or
    // null; size = the number of bytes inflated. The input is left as it is.
    static unsigned char* DecryptBuffer(const unsigned char* data, unsigned int n, unsigned int& size,
                                        const std::string& key);

    // Builds a container around `data`; iv null: a random initial vector.
    static bool EncryptBuffer(const unsigned char* data, size_t n, const unsigned char key[8],
                              std::vector<unsigned char>& out, const unsigned char* iv = nullptr);
};

// DecryptBuffer with the default key "key_afile".
unsigned char* des_decrypt(unsigned char* data, unsigned int length, unsigned int* size);
