/*
 * Decodes actor.xani in place from one owned buffer. Parser loads the file and passes it to
 * ParseBuffer, which chains the node, action and sub-action sections, each starting where the one
 * before ends, and takes the string section's position from the header. size_ becomes non-zero
 * only once all of them fit, and the getters and Fill methods test it before touching the buffer.
 * Records name their texts by offset into the string data, which StringAt resolves through
 * refCache_ and the string pool.
 */
#include "ani/AniParserXani.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "ani/XaniLayout.h"
#include "ani/xaniStrings/xaniStrs.h"
#include "engine/platform/FileUtils.h"

namespace an {

using namespace xani;

namespace {

// A section at `start` (8-byte header, then its byte count of records): its
// end, or 0 when it does not fit in `size` bytes.
size_t sectionEnd(const unsigned char* data, size_t size, uint64_t start) {
    // The 64-bit sums cannot wrap, even for 32-bit file values near their maximum on a host with a
    // 32-bit size_t. Zero is free to mean failure because a real end lies at least a header past
    // the start. With start 100 and 40 bytes of records the end is 148, so a size of 147 fails.
    if (start + kSectionHeaderSize > size) return 0;
    uint64_t end = start + kSectionHeaderSize + readU32(data + start + 4);
    return end > size ? 0 : static_cast<size_t>(end);
}

// The record values lie in the same order as the struct fields; on a
// little-endian host each run is one copy, elsewhere field by field.
static_assert(offsetof(AniNodeData, effectHeight) - offsetof(AniNodeData, type) == 16 * 4,
              "node values must be contiguous");
// Sixteen steps of 4 bytes from first to last field make 17 values, matching the reads from v + 0
// to v + 64. The asserts check only this span, not the order: two swapped fields would pass and
// receive each other's values.
static_assert(offsetof(AniFrameData, colorMode) - offsetof(AniFrameData, frameIndex) == 16 * 4,
              "frame values must be contiguous");
static_assert(offsetof(AniFrameData, flags) - offsetof(AniFrameData, subFirstFrame) == 3 * 4,
              "frame sub values must be contiguous");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
// Compilers that do not define these macros also take the field-by-field path.
constexpr bool kLittleEndian = false;
#endif

// Fills only the visibility and the plain values; FillNodeList sets name, image and children.
// Unlike the JSON reader, it takes y without a sign change.
void readNode(const unsigned char* p, AniNodeData& node) {
    const unsigned char* v = p + kNodeValues;
    node.visible = p[kNodeVisible] != 0;
    if (kLittleEndian) {
        // Deliberately writes past `type` through effectHeight, which relies on the layout
        // asserted above. memcpy also puts no alignment demand on the record's address.
        std::memcpy(&node.type, v, kRecordValueCount * 4);
        return;
    }
    node.type = readI32(v + 0);
    node.x = readF32(v + 4);
    node.y = readF32(v + 8);
    node.anchorX = readF32(v + 12);
    node.anchorY = readF32(v + 16);
    node.effectAnchorX = readF32(v + 20);
    node.effectAnchorY = readF32(v + 24);
    node.zOrder = readI32(v + 28);
    node.rotation = readF32(v + 32);
    node.scaleX = readF32(v + 36);
    node.scaleY = readF32(v + 40);
    node.rotationX = readF32(v + 44);
    node.rotationY = readF32(v + 48);
    node.effectX = readF32(v + 52);
    node.effectY = readF32(v + 56);
    node.effectWidth = readF32(v + 60);
    node.effectHeight = readF32(v + 64);
}

void readFrame(const unsigned char* p, AniFrameData& frame) {
    const unsigned char* v = p + kFrameValues;
    frame.visible = (p[kFrameBits] & kBitVisible) != 0;
    frame.tween = (p[kFrameBits] & kBitTween) != 0;
    if (kLittleEndian) {
        std::memcpy(&frame.frameIndex, v, kRecordValueCount * 4);
        // One copy covers first frame, frame count, play mode and flags, so those four must be
        // adjacent in the record as well as in the struct.
        std::memcpy(&frame.subFirstFrame, p + kFrameSubFirst, 4 * 4);
        return;
    }
    frame.frameIndex = readI32(v + 0);
    frame.x = readF32(v + 4);
    frame.y = readF32(v + 8);
    frame.scaleX = readF32(v + 12);
    frame.scaleY = readF32(v + 16);
    frame.rotation = readF32(v + 20);
    frame.rotationX = readF32(v + 24);
    frame.rotationY = readF32(v + 28);
    frame.alphaPercent = readI32(v + 32);
    frame.alphaOffset = readI32(v + 36);
    frame.redPercent = readI32(v + 40);
    frame.redOffset = readI32(v + 44);
    frame.greenPercent = readI32(v + 48);
    frame.greenOffset = readI32(v + 52);
    frame.bluePercent = readI32(v + 56);
    frame.blueOffset = readI32(v + 60);
    frame.colorMode = readI32(v + 64);
    frame.subFirstFrame = readI32(p + kFrameSubFirst);
    frame.subFrameCount = readI32(p + kFrameSubCount);
    frame.subPlayMode = readI32(p + kFrameSubMode);
    frame.flags = readU32(p + kFrameFlags);
}

}  // namespace

AniParserXani::~AniParserXani() { Clear(); }

void AniParserXani::Clear() {
    delete[] buffer_;
    buffer_ = nullptr;
    capacity_ = size_ = 0;
    nodeSection_ = nodeEnd_ = actionSection_ = actionEnd_ = 0;
    subActionSection_ = subActionEnd_ = stringSection_ = stringData_ = stringBytes_ = stringLimit_ = 0;
    // Entries are keyed by offset into the current string data; kept across files, they would
    // answer with the previous file's texts. shrink_to_fit is there because clear alone keeps the
    // capacity.
    refCache_.clear();
    refCache_.shrink_to_fit();
    version_[0] = 0;
}

bool AniParserXani::Parser(const char* path) {
    Clear();
    if (!path) return false;
    std::string file(path);
    if (file.empty() || file.back() != '/') file += '/';
    file += "actor.xani";
    size_t size = 0;
    unsigned char* data = engine::FileUtils::instance().getFileData(file, "r", &size);
    if (!data) return false;
    // No delete here on any path: ParseBuffer owns the array from this call on.
    return ParseBuffer(data, size);
}

bool AniParserXani::ParseBuffer(unsigned char* data, size_t size) {
    // Frees the buffer held so far, so `data` must not be that same array.
    Clear();
    if (!data) return false;
    // Stored before the first check so that Clear releases it on each failure path below.
    buffer_ = data;
    capacity_ = size;
    // Must come before the fixed-offset header reads that follow.
    if (size < kHeaderSize) {
        Clear();
        return false;
    }
    size_t nodeEnd = sectionEnd(data, size, kNodeSectionOffset);
    // Each end is the next section's start, so after one failure the later positions are
    // meaningless and stay 0.
    size_t actionEnd = nodeEnd ? sectionEnd(data, size, nodeEnd) : 0;
    size_t subActionEnd = actionEnd ? sectionEnd(data, size, actionEnd) : 0;
    size_t stringSection = readU32(data + kStringSectionOffset);
    size_t stringEnd = sectionEnd(data, size, stringSection);
    if (!nodeEnd || !actionEnd || !subActionEnd || !stringEnd) {
        Clear();
        return false;
    }
    size_ = size;
    nodeSection_ = kNodeSectionOffset;
    nodeEnd_ = nodeEnd;
    actionSection_ = nodeEnd;
    actionEnd_ = actionEnd;
    subActionSection_ = actionEnd;
    subActionEnd_ = subActionEnd;
    stringSection_ = stringSection;
    stringData_ = stringSection + kSectionHeaderSize;
    stringBytes_ = stringEnd - stringData_;
    // Texts must end inside the string data: past its last NUL nothing does.
    const void* lastNul = ::memrchr(data + stringData_, 0, stringBytes_);
    // For the five bytes "ab\0cd" the last NUL is at 2 and the limit is 3: references 0 to 2 give
    // "ab", "b" and "", while 3 and 4 would run off the end. Without any NUL the limit is 0 and
    // every reference is refused.
    stringLimit_ = lastNul ? static_cast<size_t>(static_cast<const unsigned char*>(lastNul) - (data + stringData_)) + 1 : 0;
    if (stringLimit_ <= kMaxRefCache) refCache_.assign(stringLimit_, nullptr);
    const char* version = reinterpret_cast<const char*>(data + kVersionOffset);
    // The version field need not hold a NUL, hence the bounded scan. version_ has nine bytes, so
    // kVersionSize may be at most 8.
    size_t length = 0;
    while (length < kVersionSize && version[length]) ++length;
    std::memcpy(version_, version, length);
    version_[length] = 0;
    return true;
}

const char* AniParserXani::StringAtSlow(uint32_t ref) const {
    if (!size_ || ref >= stringLimit_) return xaniStrs::Get(nullptr);
    const char* pooled = xaniStrs::Get(reinterpret_cast<const char*>(buffer_ + stringData_ + ref));
    // When the string data is too large for the cache, refCache_ is empty and this is skipped. The
    // method is const yet writes here, so concurrent calls on one reader are not independent.
    if (ref < refCache_.size()) refCache_[ref] = pooled;
    return pooled;
}

const char* AniParserXani::GetName() {
    return size_ ? StringAt(readU32(buffer_ + kNameRefOffset)) : xaniStrs::Get(nullptr);
}

const char* AniParserXani::GetVersion() { return version_; }

const char* AniParserXani::GetType() {
    if (!size_) return "";
    // The type is derived from the version by exact match: "1.2" gives "com", "1.20" gives "ani".
    return std::strcmp(version_, "1.1") == 0 || std::strcmp(version_, "1.2") == 0 ? "com" : "ani";
}

int32_t AniParserXani::FPS() { return size_ ? readU16(buffer_ + kFpsOffset) : 0; }

// Records lie depth first, each node directly followed by its descendants, and `pos` is shared by
// all levels. For A with children B and C, then D, the order is A B C D, and the outer loop finds
// D where the inner call stopped.
bool AniParserXani::FillNodeList(std::vector<AniNodeData>& list, uint32_t count, size_t& pos, size_t end,
                                 int depth, int32_t& read) const {
    list.clear();
    // The count comes from the file, so it is capped by the records that could still fit. That
    // also prevents a reallocation that would invalidate `node`.
    list.reserve(std::min<size_t>(count, (end - pos) / kNodeRecordSize));
    for (uint32_t i = 0; i < count; ++i) {
        // `pos` never passes `end`, so the unsigned difference cannot wrap.
        if (end - pos < kNodeRecordSize) return false;
        const unsigned char* record = buffer_ + pos;
        list.emplace_back();
        AniNodeData& node = list.back();
        node.name = StringAt(readU32(record + kNodeNameRef));
        node.img = StringAt(readU32(record + kNodeImgRef));
        readNode(record, node);
        pos += kNodeRecordSize;
        ++read;
        uint32_t children = readU32(record + kNodeChildCount);
        if (children == 0) continue;
        // The node itself stays in the list and is counted. Filling must end here, since the next
        // sibling can be found only by reading past the children.
        if (depth + 1 >= kMaxNodeDepth) return false;
        if (!FillNodeList(node.children, children, pos, end, depth + 1, read)) return false;
    }
    return true;
}

int32_t AniParserXani::FillNodes(std::vector<AniNodeData>& nodes) {
    nodes.clear();
    if (!size_) return 0;
    size_t pos = nodeSection_ + kSectionHeaderSize;
    int32_t read = 0;
    // The result is ignored on purpose of keeping partial trees: nodes read before a stop remain,
    // whereas the JSON reader discards them.
    FillNodeList(nodes, readU32(buffer_ + nodeSection_), pos, nodeEnd_, 0, read);
    return read;
}

int32_t AniParserXani::FillActionSection(size_t section, size_t end, std::vector<AniActionInfo>& actions) const {
    uint32_t count = readU32(buffer_ + section);
    size_t pos = section + kSectionHeaderSize;
    actions.reserve(std::min<size_t>(count, (end - pos) / kActionHeaderSize));
    int32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (end - pos < kActionHeaderSize) break;
        const unsigned char* record = buffer_ + pos;
        uint32_t tracks = readU32(record + 8);
        // `at` runs ahead through the tracks while `pos` stays at the action's start until the
        // whole action has fitted.
        size_t at = pos + kActionHeaderSize;
        actions.emplace_back();
        AniActionInfo& action = actions.back();
        action.tracks.reserve(std::min<size_t>(tracks, (end - at) / kTrackHeaderSize));
        int32_t frames = 0;
        bool fits = true;
        for (uint32_t t = 0; t < tracks && fits; ++t) {
            // The frame count is read only if the track header fits; otherwise 0 stands in and the
            // next test fails.
            size_t frameCount = end - at < kTrackHeaderSize ? 0 : readU16(buffer_ + at + 4);
            // Checked before frames are allocated, so a false count cannot cause a large resize.
            fits = end - at >= kTrackHeaderSize &&
                   (end - at - kTrackHeaderSize) / kFrameRecordSize >= frameCount;
            if (!fits) break;
            action.tracks.emplace_back();
            AniActionNode& track = action.tracks.back();
            track.name = StringAt(readU32(buffer_ + at));
            track.frames.resize(frameCount);
            at += kTrackHeaderSize;
            for (AniFrameData& frame : track.frames) {
                readFrame(buffer_ + at, frame);
                frame.subName = StringAt(readU32(buffer_ + at + kFrameSubNameRef));
                at += kFrameRecordSize;
            }
            frames += static_cast<int32_t>(frameCount);
        }
        if (!fits) {
            actions.pop_back();  // the record runs past its section: filling stops before it
            break;
        }
        action.name = StringAt(readU32(record));
        action.length = readI32(record + 4);
        pos = at;
        // Reached only by complete actions, so the frames of a dropped one are not counted.
        total += frames;
    }
    return total;
}

// With nothing loaded this gives 0, where the JSON reader gives -1.
int32_t AniParserXani::FillActions(std::vector<AniActionInfo>& actions) {
    actions.clear();
    return size_ ? FillActionSection(actionSection_, actionEnd_, actions) : 0;
}

int32_t AniParserXani::FillSubActions(std::vector<AniActionInfo>& subActions) {
    subActions.clear();
    return size_ ? FillActionSection(subActionSection_, subActionEnd_, subActions) : 0;
}

}  // namespace an
