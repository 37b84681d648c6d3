// Any bytes as a server reply: the enciphered and compressed reply paths
// and the push stream's hand-over must neither crash nor read out of bounds,
// and the hand-over must lose or invent no byte; a reply that deciphers
// enciphers back to itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "api/PushStream.h"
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

    std::string buffer = bytes;
    std::string handed = api::takeCompleteObjects(&buffer);
    bool hadBrace = bytes.find('}') != std::string::npos;
    if (hadBrace ? handed + buffer != bytes : (handed != bytes || buffer != bytes)) std::abort();
    return 0;
}
