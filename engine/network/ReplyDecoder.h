#pragma once
// Decoding of an HTTP reply body by its Content-Encoding, chunk by chunk as
// it arrives: "identity" (or none) passes through, "gzip"/"x-gzip" and
// "deflate" (a zlib stream, or raw deflate as some servers send) inflate
// with zlib. The decoded body is bounded (a small compressed reply may
// inflate without end), and a compressed stream that has not reached its
// end when the transfer does is an error: a cut-off reply is never handed on
// as whole.
#include <cstddef>
#include <string>
#include <vector>

#include <zlib.h>

namespace engine {

class ReplyDecoder {
public:
    enum class Status { Ok, TooLarge, BadData, Unsupported, Truncated, OutOfMemory };

    ReplyDecoder() = default;
    ~ReplyDecoder();
    ReplyDecoder(const ReplyDecoder&) = delete;
    ReplyDecoder& operator=(const ReplyDecoder&) = delete;

    // `encoding` is the header's value (case and spaces do not matter; a
    // list such as "gzip, identity" is decoded right to left). Unsupported
    // for anything else. `limit` bounds the decoded bytes.
    Status start(const std::string& encoding, size_t limit);
    // Appends the decoded bytes of `data` to `out`.
    Status feed(const char* data, size_t size, std::vector<char>* out);
    // At the end of the body: Truncated when a compressed stream is open.
    Status finish();

    bool decoding() const { return mode_ != Mode::Identity; }
    static const char* describe(Status status);

private:
    enum class Mode { Identity, Gzip, Deflate };
    Status append(const char* data, size_t size, std::vector<char>* out);
    Status inflateSome(const unsigned char* data, size_t size, std::vector<char>* out);
    Status initInflate(int windowBits);

    Mode mode_ = Mode::Identity;
    size_t limit_ = 0;
    size_t produced_ = 0;
    z_stream zs_{};
    bool zsReady_ = false;
    bool ended_ = false;       // the compressed stream reached its end
    bool sawInput_ = false;    // any compressed byte arrived
    std::string head_;         // "deflate": the first two bytes, to tell zlib from raw
};

}  // namespace engine
