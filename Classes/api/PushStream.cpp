/*
 * Splits buffered stream text after its last closing brace, so "{a}{b" yields "{a}" and keeps
 * "{b".
 */
#include "api/PushStream.h"

namespace api {

std::string takeCompleteObjects(std::string* buffer) {
    size_t last = buffer->rfind('}');
    if (last == std::string::npos) return *buffer;
    std::string text = buffer->substr(0, last + 1);
    buffer->erase(0, last + 1);
    return text;
}

}  // namespace api
