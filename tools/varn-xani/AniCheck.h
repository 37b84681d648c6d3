#pragma once
// The checks json2xani makes before converting "actor.json": what the
// reader would silently turn into a default (a number of the wrong type or
// out of range), key frames outside their action, tracks of parts that do
// not exist, sub-action calls of sub-actions that do not exist. Each
// problem names the key and the byte offset where it stands.
#include <string>
#include <vector>

namespace varn_xani {

// The problems of the animation text (at most `most` of them), each as
// "FILE: at byte N: key PATH: reason"; empty when it converts as written.
std::vector<std::string> checkAnimationJson(const std::string& text, const std::string& file, size_t most = 20);

}  // namespace varn_xani
