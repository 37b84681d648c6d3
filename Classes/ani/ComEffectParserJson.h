#pragma once
// The description of a combined effect ("eff.json" in an effect folder,
// beside its atlas "eff.plist"), read once per folder and shared by use
// count between the nodes that show it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace an {

struct tagComEffData {
    std::string name;
    int32_t fr = 0;
    int32_t fps = 0;
    float w = 0, h = 0, cX = 0, cY = 0, mX = 0, mY = 0, r = 0, pX = 0, pY = 0, tX = 0;
    float tY = 0;  // the file's value negated
    int32_t etc = 0;
    std::vector<std::string> imgs;
    std::string vert_file;
    std::string frag_file;
    int32_t useCount = 0;
    std::string blend;
};

class ComEffectParserJson {
public:
    // Descriptions may name at most this many frames ("imgs" and "fr"); a
    // longer one is refused as malformed.
    static constexpr int32_t kMaxFrames = 4096;

    // The cached description of folder + "/eff.json" with one more use, or
    // the file read and cached with one use; null when it is missing or
    // malformed (nothing is cached then).
    static tagComEffData* Parser(const std::string& folder);
    // Gives back one use; the last one removes the description.
    static void release(const std::string& folder);

    // Fills `out` from the text of an "eff.json"; false when malformed.
    static bool ParseText(const char* text, size_t size, tagComEffData* out);

    // The cache, by folder + "/eff.json".
    static std::map<std::string, tagComEffData>& eff_datas();
};

}  // namespace an
