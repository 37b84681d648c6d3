#pragma once
// The push stream's hand-over rule: the text up to and including the last
// "}" of the buffer goes to the scripts and the buffer keeps what follows;
// a buffer without "}" is handed over whole and kept as it is.
#include <string>

namespace api {

std::string takeCompleteObjects(std::string* buffer);

}  // namespace api
