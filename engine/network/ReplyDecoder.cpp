#include "engine/network/ReplyDecoder.h"

#include <algorithm>
#include <cctype>
#include <new>

namespace engine {

namespace {
std::string normalised(const std::string& encoding) {
    std::string out;
    for (char c : encoding)
        if (!std::isspace(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

ReplyDecoder::~ReplyDecoder() {
    if (zsReady_) inflateEnd(&zs_);
}

const char* ReplyDecoder::describe(Status status) {
    switch (status) {
        case Status::Ok: return "";
        case Status::TooLarge: return "reply larger than its limit";
        case Status::BadData: return "reply does not decode (damaged compressed body)";
        case Status::Unsupported: return "reply in a content encoding this client does not decode";
        case Status::Truncated: return "reply cut off (compressed body incomplete)";
        case Status::OutOfMemory: return "out of memory for the reply";
    }
    return "";
}

ReplyDecoder::Status ReplyDecoder::start(const std::string& encoding, size_t limit) {
    limit_ = limit;
    // Of a list, one coding besides "identity" is decoded; two compressions
    // stacked are refused.
    std::string list = normalised(encoding);
    Mode mode = Mode::Identity;
    size_t begin = 0;
    while (begin <= list.size()) {
        size_t comma = list.find(',', begin);
        std::string item = list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        if (item == "gzip" || item == "x-gzip" || item == "deflate") {
            if (mode != Mode::Identity) return Status::Unsupported;
            mode = item == "deflate" ? Mode::Deflate : Mode::Gzip;
        } else if (!item.empty() && item != "identity") {
            return Status::Unsupported;
        }
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    mode_ = mode;
    if (mode_ == Mode::Identity) return Status::Ok;
    // gzip: a gzip header only. deflate: a zlib stream, or raw deflate when
    // the first two bytes are no zlib header (known once they are here).
    if (mode_ == Mode::Gzip) return initInflate(16 + MAX_WBITS);
    return Status::Ok;
}

ReplyDecoder::Status ReplyDecoder::append(const char* data, size_t size, std::vector<char>* out) {
    if (size > limit_ - produced_) return Status::TooLarge;
    try {
        out->insert(out->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        return Status::OutOfMemory;
    }
    produced_ += size;
    return Status::Ok;
}

ReplyDecoder::Status ReplyDecoder::feed(const char* data, size_t size, std::vector<char>* out) {
    if (mode_ == Mode::Identity) return append(data, size, out);
    if (size == 0) return Status::Ok;
    sawInput_ = true;
    if (!zsReady_) {
        // Bytes of earlier chunks wait in the head; this chunk is inflated whole.
        const size_t before = head_.size();
        head_.append(data, std::min<size_t>(size, 2 - before));
        if (head_.size() < 2) return Status::Ok;
        const unsigned b0 = static_cast<unsigned char>(head_[0]), b1 = static_cast<unsigned char>(head_[1]);
        const bool zlibHeader = (b0 & 0x0f) == Z_DEFLATED && ((b0 << 8) | b1) % 31 == 0;
        Status s = initInflate(zlibHeader ? MAX_WBITS : -MAX_WBITS);
        if (s == Status::Ok && before) s = inflateSome(reinterpret_cast<const unsigned char*>(head_.data()), before, out);
        if (s != Status::Ok) return s;
    }
    return inflateSome(reinterpret_cast<const unsigned char*>(data), size, out);
}

ReplyDecoder::Status ReplyDecoder::initInflate(int windowBits) {
    if (inflateInit2(&zs_, windowBits) != Z_OK) return Status::OutOfMemory;
    zsReady_ = true;
    return Status::Ok;
}

ReplyDecoder::Status ReplyDecoder::inflateSome(const unsigned char* data, size_t size, std::vector<char>* out) {
    unsigned char chunk[16384];
    while (size > 0) {
        if (ended_) {
            // Another gzip member may follow; anything else after the end is damage.
            if (mode_ != Mode::Gzip) return Status::BadData;
            inflateReset(&zs_);
            ended_ = false;
        }
        const unsigned step = static_cast<unsigned>(std::min<size_t>(size, 1u << 30));
        zs_.next_in = const_cast<unsigned char*>(data);
        zs_.avail_in = step;
        int result = Z_OK;
        do {
            zs_.next_out = chunk;
            zs_.avail_out = sizeof chunk;
            result = inflate(&zs_, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return Status::BadData;
            const size_t got = sizeof chunk - zs_.avail_out;
            if (got) {
                Status s = append(reinterpret_cast<const char*>(chunk), got, out);
                if (s != Status::Ok) return s;
            }
            if (result == Z_STREAM_END) {
                ended_ = true;
                break;
            }
            if (result == Z_BUF_ERROR) break;
        } while (zs_.avail_in > 0 || zs_.avail_out == 0);
        const size_t used = step - zs_.avail_in;
        data += used;
        size -= used;
        if (!ended_ && used == 0) return Status::BadData;  // no progress: cannot happen with valid input
    }
    return Status::Ok;
}

ReplyDecoder::Status ReplyDecoder::finish() {
    if (mode_ == Mode::Identity) return Status::Ok;
    // An empty body with a content encoding is an empty reply.
    if (!sawInput_) return Status::Ok;
    return ended_ ? Status::Ok : Status::Truncated;
}

}  // namespace engine
