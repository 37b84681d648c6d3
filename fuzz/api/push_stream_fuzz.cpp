// The push stream splitter against a stream of known objects. The input
// makes objects (strings with quotes, backslashes and braces inside, nested
// objects and arrays) and the chunks they arrive in; the splitter must hand
// over exactly the objects sent, each byte once, only ever cut between two
// objects, and keep its bound on bytes held without a complete object. Raw
// input (first byte odd) is fed as it is: each byte once, and the bound.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "api/PushStream.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

// One JSON value written from the input, at most `depth` levels deep.
void writeValue(Input& in, int depth, std::string* out) {
    const uint8_t kind = in.next() % (depth > 0 ? 4 : 2);
    if (kind == 0) {  // a string with the characters that could fool a splitter
        static const char* pieces[] = {"a", "}", "{", "\\\"", "\\\\", "]", "[", " ", "\\n", "\\u007d"};
        *out += '"';
        for (int n = in.next() % 6; n > 0; --n) *out += pieces[in.next() % 10];
        *out += '"';
    } else if (kind == 1) {
        *out += std::to_string(in.next());
    } else if (kind == 2) {
        *out += '[';
        for (int n = in.next() % 3; n > 0; --n) {
            writeValue(in, depth - 1, out);
            if (n > 1) *out += ',';
        }
        *out += ']';
    } else {
        *out += '{';
        for (int n = in.next() % 3; n > 0; --n) {
            *out += "\"k\":";
            writeValue(in, depth - 1, out);
            if (n > 1) *out += ',';
        }
        *out += '}';
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Input in{data + 1, size - 1};
    const bool raw = data[0] & 1;
    const size_t bound = 16 + (data[0] >> 1) * 8;

    // The stream and where its objects end.
    std::string stream;
    std::set<size_t> ends{0};
    if (raw) {
        stream.assign(reinterpret_cast<const char*>(in.data), in.size);
    } else {
        while (in.more() && stream.size() < 4096) {
            if (in.next() % 4 == 0) stream += " \n";  // text between objects travels with the next one
            stream += '{';
            for (int n = in.next() % 3; n > 0; --n) {
                stream += "\"o\":";
                writeValue(in, 3, &stream);
                if (n > 1) stream += ',';
            }
            stream += '}';
            ends.insert(stream.size());
        }
    }

    // Chunk sizes from the input again, fed in order; a refused chunk ends the feed.
    api::PushStreamSplitter splitter(raw ? bound : 1u << 20);
    std::string handed;
    size_t fed = 0, step = 0;
    bool refused = false;
    while (fed < stream.size() && !refused) {
        const size_t n = std::min<size_t>(stream.size() - fed, 1 + data[step++ % size] % 64);
        const size_t heldBefore = splitter.held();
        if (!splitter.feed(stream.data() + fed, n)) {
            if (!raw) std::abort();  // a stream of whole objects never passes 1 MiB held
            if (splitter.held() != heldBefore) std::abort();  // a refused chunk leaves no trace
            refused = true;
            break;
        }
        fed += n;
        const std::string piece = splitter.takeComplete();
        handed += piece;
        if (!raw) {
            // Cut only where an object ends, and at the last such place fed.
            if (!ends.count(handed.size())) std::abort();
            auto last = ends.upper_bound(fed);
            if (*std::prev(last) != handed.size()) std::abort();
        }
        if (raw && splitter.held() > bound) std::abort();
    }
    handed += splitter.takeRest();
    if (handed != stream.substr(0, fed)) std::abort();  // each byte once, in order
    if (!raw && handed != stream) std::abort();
    return 0;
}
