#pragma once
// The in-memory form of an animation, as both file readers produce it and the
// builder, the animation node and the effect node consume it. Texts are
// pooled pointers (xaniStrs): shared, never freed by the records.
#include <cstdint>
#include <cstring>
#include <vector>

namespace an {

// Selects the file reader of the data manager.
enum ParserType_e {
    PARSER_JSON = 0,  // "actor.json"
    PARSER_XANI = 1,  // "actor.xani"
};

// Which property groups a key frame animates.
enum frameDataFlag : uint32_t {
    FLAG_POSITION = 0x01,
    FLAG_SCALE = 0x02,
    FLAG_ROTATION = 0x04,
    FLAG_SKEW = 0x08,
    FLAG_COLOR = 0x10,
    FLAG_SUB = 0x20,
    FLAG_SUB_PARAMS = 0x40,
    FLAG_NO_TWEEN = 0x80,
};

// Node trees nest no deeper than this: deeper files are malformed (no
// authored animation comes near it), and every consumer walks the tree
// recursively.
constexpr int kMaxNodeDepth = 128;

// One part of the node tree.
struct AniNodeData {
    const char* name = nullptr;
    const char* img = nullptr;  // sprite frame, nested animation folder or effect folder; may be null
    bool visible = false;
    // The 17 four-byte values of the binary node record, in record order.
    int32_t type = 0;  // 1 sprite, 2 nested animation, other: effect node
    float x = 0;
    float y = 0;
    float anchorX = 0;
    float anchorY = 0;
    float effectAnchorX = 0;
    float effectAnchorY = 0;
    int32_t zOrder = 0;
    float rotation = 0;
    float scaleX = 0;
    float scaleY = 0;
    float rotationX = 0;
    float rotationY = 0;
    float effectX = 0;
    float effectY = 0;
    float effectWidth = 0;
    float effectHeight = 0;
    std::vector<AniNodeData> children;
};

// One key frame of one node in one action.
struct AniFrameData {
    bool visible = false;
    // The 17 four-byte values of the binary frame record, in record order.
    int32_t frameIndex = 0;
    float x = 0;
    float y = 0;
    float scaleX = 0;
    float scaleY = 0;
    float rotation = 0;
    float rotationX = 0;
    float rotationY = 0;
    int32_t alphaPercent = 0;
    int32_t alphaOffset = 0;
    int32_t redPercent = 0;
    int32_t redOffset = 0;
    int32_t greenPercent = 0;
    int32_t greenOffset = 0;
    int32_t bluePercent = 0;
    int32_t blueOffset = 0;
    int32_t colorMode = 0;  // 0: only alphaPercent applies
    bool tween = false;     // interpolate from the previous key frame
    const char* subName = nullptr;
    int32_t subFirstFrame = 0;
    int32_t subFrameCount = 0;
    int32_t subPlayMode = 0;
    uint32_t flags = 0;  // frameDataFlag bits
};

// One node's track in an action.
struct AniActionNode {
    const char* name = nullptr;  // the AniNodeData it drives
    std::vector<AniFrameData> frames;
};

// One action or sub-action.
struct AniActionInfo {
    const char* name = nullptr;
    int32_t length = 0;  // in frames
    std::vector<AniActionNode> tracks;

    // A null on either side never matches.
    bool operator==(const char* other) const { return name && other && std::strcmp(name, other) == 0; }
    bool operator!=(const char* other) const { return !(*this == other); }
};

}  // namespace an
