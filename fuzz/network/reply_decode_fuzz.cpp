// HTTP reply decoding, with zlib as the oracle. The input is a plain body:
// compressed with zlib (gzip, zlib and raw deflate, as servers send "gzip"
// and "deflate") and fed in chunks the input chooses, it must decode to the
// very body, or end TooLarge past the limit; every strict prefix of the
// compressed stream must end Truncated or BadData, never as a whole reply.
// The input as a compressed body itself (any bytes) must stay within the
// limit. Last, the game server's own forms: the body behind the 0xAA 0xBB
// marker, enciphered under a key, deciphers and inflates back to itself.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/gameAPI/ReplyCodec.h"
#include "engine/network/ReplyDecoder.h"

using engine::ReplyDecoder;

namespace {

// windowBits: 31 gzip, 15 zlib, -15 raw deflate.
std::string compress(const std::string& plain, int windowBits, int level) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    std::string out(deflateBound(&zs, plain.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    zs.avail_in = static_cast<uInt>(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Feeds `body` in chunks of 1..64 bytes chosen by `steps`.
ReplyDecoder::Status decode(const char* encoding, const std::string& body, size_t limit, const uint8_t* steps,
                            size_t nSteps, std::vector<char>* out) {
    ReplyDecoder d;
    ReplyDecoder::Status s = d.start(encoding, limit);
    size_t at = 0, i = 0;
    while (s == ReplyDecoder::Status::Ok && at < body.size()) {
        const size_t n = std::min<size_t>(body.size() - at, 1 + (nSteps ? steps[i++ % nSteps] % 64 : 63));
        s = d.feed(body.data() + at, n, out);
        at += n;
    }
    if (s == ReplyDecoder::Status::Ok) s = d.finish();
    if (out->size() > limit) std::abort();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string plain(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t limit = 64 + data[0] * 64;
    struct Form {
        const char* encoding;
        int windowBits;
    };
    const Form forms[] = {{"gzip", 31}, {"deflate", 15}, {"deflate", -15}, {"x-gzip", 31}};
    const Form& form = forms[data[1] % 4];
    const std::string packed = compress(plain, form.windowBits, data[1] >> 4 & 9);

    std::vector<char> out;
    const ReplyDecoder::Status whole = decode(form.encoding, packed, limit, data, size, &out);
    if (plain.size() <= limit) {
        if (whole != ReplyDecoder::Status::Ok || std::string(out.begin(), out.end()) != plain) std::abort();
    } else if (whole != ReplyDecoder::Status::TooLarge) {
        std::abort();
    }
    // Cut anywhere short of its end: never a whole reply.
    const size_t cut = packed.size() * data[0] / 256;
    if (cut > 0) {
        std::vector<char> part;
        const ReplyDecoder::Status s = decode(form.encoding, packed.substr(0, cut), limit, data, size, &part);
        if (s == ReplyDecoder::Status::Ok) std::abort();
    }
    // Any bytes as a compressed body: only the limit is checked (in decode).
    std::vector<char> any;
    decode(form.encoding, plain, limit, data, size, &any);

    // The game server's forms: compressed payload, enciphered.
    static const unsigned char mask[8] = {0x5a, 0xa5, 0x3c, 0xc3, 0x69, 0x96, 0x0f, 0xf0};
    std::string payload = "\xAA\xBB";
    for (int i = 0; i < 4; ++i) payload += static_cast<char>((plain.size() >> (8 * i)) & 0xff);
    payload += compress(plain, 15, 6);
    std::string body = payload;
    api::encipherBody(&body, "fuzz-key", mask);
    if (api::decipherBody(&body, "fuzz-key", mask) != api::DecipherStatus::Ok || body != payload) std::abort();
    std::string inflated;
    if (!api::isCompressedPayload(body) || api::inflatePayload(body, &inflated) != Z_OK || inflated != plain)
        std::abort();
    return 0;
}
