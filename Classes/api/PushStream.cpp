#include "api/PushStream.h"

namespace api {

bool PushStreamSplitter::feed(const char* data, size_t size) {
    // Scanned on a copy of the state: a refused chunk leaves no trace.
    int depth = depth_;
    bool inString = inString_, escaped = escaped_;
    size_t lastEnd = 0;  // in `data`, one past the last object's end; 0: none
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"' && depth > 0) {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == ']') {
            if (depth > 0) --depth;
        } else if (c == '}') {
            // A stray "}" outside any object ends what came before it.
            if (depth > 0) --depth;
            if (depth == 0) lastEnd = i + 1;
        }
    }
    const size_t partial = lastEnd ? size - lastEnd : buffer_.size() - complete_ + size;
    if (partial > maxPartial_) return false;
    buffer_.append(data, size);
    if (lastEnd) complete_ = buffer_.size() - (size - lastEnd);
    depth_ = depth;
    inString_ = inString;
    escaped_ = escaped;
    return true;
}

std::string PushStreamSplitter::takeComplete() {
    std::string text = buffer_.substr(0, complete_);
    buffer_.erase(0, complete_);
    complete_ = 0;
    return text;
}

std::string PushStreamSplitter::takeRest() {
    std::string text;
    text.swap(buffer_);
    complete_ = 0;
    depth_ = 0;
    inString_ = escaped_ = false;
    return text;
}

}  // namespace api
