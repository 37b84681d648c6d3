#pragma once
// The push stream's splitter. Bytes go in as they arrive; what comes out is
// the text up to the end of the last complete top-level JSON object, and
// every byte comes out exactly once. A "}" inside a string does not end an
// object; text before or between objects travels with the next object.
// The bytes held without a complete object are bounded: a stream that never
// closes its object is refused instead of growing without end.
#include <cstddef>
#include <string>

namespace api {

class PushStreamSplitter {
public:
    explicit PushStreamSplitter(size_t maxPartial) : maxPartial_(maxPartial) {}

    // False (and nothing kept of `data`) when the bytes after the last
    // complete object would pass the bound.
    bool feed(const char* data, size_t size);
    // The complete text so far; empty when no object has ended since.
    std::string takeComplete();
    // At the end of the stream: everything not yet taken, complete or not.
    std::string takeRest();
    bool hasComplete() const { return complete_ > 0; }
    size_t held() const { return buffer_.size(); }

private:
    size_t maxPartial_;
    std::string buffer_;   // bytes not yet taken
    size_t complete_ = 0;  // the prefix of buffer_ that ends with an object
    int depth_ = 0;        // of "{" and "[" inside the current object
    bool inString_ = false;
    bool escaped_ = false;
};

}  // namespace api
