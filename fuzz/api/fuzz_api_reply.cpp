// Any bytes as a server reply: the enciphered and compressed reply paths
// must neither crash nor read out of bounds; a reply that deciphers
// enciphers back to itself. (The push stream has a target of its own.)
#include <cstdint>
#include <cstdlib>
#include <string>

#include "api/gameAPI/ReplyCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const unsigned char mask[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::string bytes(reinterpret_cast<const char*>(data), size);

    std::string body = bytes;
    if (api::decipherBody(&body, "fuzzkey!", mask) == api::DecipherStatus::Ok) {
        // What deciphers enciphers back to the very bytes.
        std::string again = body;
        api::encipherBody(&again, "fuzzkey!", mask);
        if (again != bytes) std::abort();
    }
    if (api::isCompressedPayload(body)) {
        std::string out;
        api::inflatePayload(body, &out);
    }
    if (api::isCompressedPayload(bytes)) {
        std::string out;
        api::inflatePayload(bytes, &out);
    }

    return 0;
}
