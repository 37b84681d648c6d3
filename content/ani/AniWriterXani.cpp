/*
 * Builds the binary form in memory: a fixed header, the node section, the actions, the sub-actions
 * and last the string table. Records refer to texts by their offset in that table, which Encoder
 * fills while the records are written. Counts and lengths known only afterwards are written back
 * into space reserved earlier. WriteXani first refuses header values the form cannot hold, then
 * assembles everything in a buffer of its own and hands it over once complete.
 */
#include "content/ani/AniWriterXani.h"

#include <cstring>
#include <limits>
#include <map>

#include "ani/XaniLayout.h"

namespace an {

using namespace xani;

namespace {

class Encoder {
public:
    // Puts "" in first, so reference 0 is the empty text. That also means the string table is
    // never empty.
    explicit Encoder(std::vector<unsigned char>& out) : out_(out) { Ref(""); }

    // The new bytes are zero. The pointer is good until the next Grow, which may move the buffer;
    // Ref leaves it valid, since texts go into a separate vector. To reach earlier bytes after
    // growing, keep the position and use At.
    unsigned char* Grow(size_t bytes) {
        size_t at = out_.size();
        out_.resize(at + bytes);
        return out_.data() + at;
    }
    size_t Size() const { return out_.size(); }
    unsigned char* At(size_t pos) { return out_.data() + pos; }

    // Each text once; null is stored as "".
    uint32_t Ref(const char* text) {
        std::string key(text ? text : "");
        auto found = refs_.find(key);
        if (found != refs_.end()) return found->second;
        uint32_t ref = static_cast<uint32_t>(strings_.size());
        strings_.insert(strings_.end(), key.begin(), key.end());
        strings_.push_back(0);
        refs_.emplace(std::move(key), ref);
        return ref;
    }
    const std::vector<char>& Strings() const { return strings_; }
    size_t StringCount() const { return refs_.size(); }

private:
    std::vector<unsigned char>& out_;
    std::vector<char> strings_;
    std::map<std::string, uint32_t> refs_;
};

// Writes each node before its children, with the child count as the only link between them. A root
// holding A and C, where A holds B, is stored as root 2, A 1, B 0, C 0.
bool writeNodes(Encoder& enc, const std::vector<AniNodeData>& nodes, int depth, std::string& error) {
    if (depth >= kMaxNodeDepth) {
        error = "the node tree nests deeper than " + std::to_string(kMaxNodeDepth) + " levels";
        return false;
    }
    for (const AniNodeData& node : nodes) {
        uint32_t nameRef = enc.Ref(node.name);
        uint32_t imgRef = enc.Ref(node.img);
        unsigned char* p = enc.Grow(kNodeRecordSize);
        writeU32(p + kNodeNameRef, nameRef);
        writeU32(p + kNodeImgRef, imgRef);
        p[kNodeVisible] = node.visible ? 1 : 0;
        unsigned char* v = p + kNodeValues;
        writeI32(v + 0, node.type);
        writeF32(v + 4, node.x);
        writeF32(v + 8, node.y);
        writeF32(v + 12, node.anchorX);
        writeF32(v + 16, node.anchorY);
        writeF32(v + 20, node.effectAnchorX);
        writeF32(v + 24, node.effectAnchorY);
        writeI32(v + 28, node.zOrder);
        writeF32(v + 32, node.rotation);
        writeF32(v + 36, node.scaleX);
        writeF32(v + 40, node.scaleY);
        writeF32(v + 44, node.rotationX);
        writeF32(v + 48, node.rotationY);
        writeF32(v + 52, node.effectX);
        writeF32(v + 56, node.effectY);
        writeF32(v + 60, node.effectWidth);
        writeF32(v + 64, node.effectHeight);
        writeU32(p + kNodeChildCount, static_cast<uint32_t>(node.children.size()));
        // The recursion grows the buffer, so p and v must not be used after this call.
        if (!writeNodes(enc, node.children, depth + 1, error)) return false;
    }
    return true;
}

// Stores every value whatever the flags say, then the flags themselves, so values of a group that
// is switched off are kept too.
void writeFrame(Encoder& enc, const AniFrameData& frame) {
    uint32_t subRef = enc.Ref(frame.subName);
    unsigned char* p = enc.Grow(kFrameRecordSize);
    p[kFrameBits] = static_cast<unsigned char>((frame.visible ? kBitVisible : 0) | (frame.tween ? kBitTween : 0));
    unsigned char* v = p + kFrameValues;
    writeI32(v + 0, frame.frameIndex);
    writeF32(v + 4, frame.x);
    writeF32(v + 8, frame.y);
    writeF32(v + 12, frame.scaleX);
    writeF32(v + 16, frame.scaleY);
    writeF32(v + 20, frame.rotation);
    writeF32(v + 24, frame.rotationX);
    writeF32(v + 28, frame.rotationY);
    writeI32(v + 32, frame.alphaPercent);
    writeI32(v + 36, frame.alphaOffset);
    writeI32(v + 40, frame.redPercent);
    writeI32(v + 44, frame.redOffset);
    writeI32(v + 48, frame.greenPercent);
    writeI32(v + 52, frame.greenOffset);
    writeI32(v + 56, frame.bluePercent);
    writeI32(v + 60, frame.blueOffset);
    writeI32(v + 64, frame.colorMode);
    writeU32(p + kFrameSubNameRef, subRef);
    writeI32(p + kFrameSubFirst, frame.subFirstFrame);
    writeI32(p + kFrameSubCount, frame.subFrameCount);
    writeI32(p + kFrameSubMode, frame.subPlayMode);
    writeU32(p + kFrameFlags, frame.flags);
}

bool writeActionSection(Encoder& enc, const std::vector<AniActionInfo>& actions, std::string& error) {
    // Kept as a position, because a pointer would not survive the growth below. The header here is
    // filled in once the section's end is known.
    size_t section = enc.Size();
    enc.Grow(kSectionHeaderSize);
    for (const AniActionInfo& action : actions) {
        uint32_t nameRef = enc.Ref(action.name);
        unsigned char* p = enc.Grow(kActionHeaderSize);
        writeU32(p, nameRef);
        writeI32(p + 4, action.length);
        writeU32(p + 8, static_cast<uint32_t>(action.tracks.size()));
        for (const AniActionNode& track : action.tracks) {
            // The count is stored in 16 bits, where 65536 would turn into 0.
            if (track.frames.size() > kMaxTrackFrames) {
                error = "track \"" + std::string(track.name ? track.name : "") + "\" of action \"" +
                        (action.name ? action.name : "") + "\" has more than 65535 key frames";
                return false;
            }
            uint32_t trackRef = enc.Ref(track.name);
            unsigned char* t = enc.Grow(kTrackHeaderSize);
            writeU32(t, trackRef);
            writeU16(t + 4, static_cast<uint16_t>(track.frames.size()));
            for (const AniFrameData& frame : track.frames) writeFrame(enc, frame);
        }
    }
    writeU32(enc.At(section), static_cast<uint32_t>(actions.size()));
    // The length covers the records alone, without the section's own header.
    writeU32(enc.At(section + 4), static_cast<uint32_t>(enc.Size() - section - kSectionHeaderSize));
    return true;
}

// The form has no field for the type, so it follows from the version: "1.1" and "1.2" give "com",
// any other text "ani". The match is exact, so "1.10" gives "ani".
const char* typeForVersion(const char* version) {
    return std::strcmp(version, "1.1") == 0 || std::strcmp(version, "1.2") == 0 ? "com" : "ani";
}

}  // namespace

bool WriteXani(const AniData& data, std::vector<unsigned char>& out, std::string& error) {
    out.clear();
    error.clear();
    if (std::strlen(data.Version()) >= kVersionSize) {
        error = "version text \"" + std::string(data.Version()) + "\" is longer than 7 bytes";
        return false;
    }
    // An animation whose type would change on reading back is refused instead of being stored
    // differently.
    if (std::strcmp(data.Type(), typeForVersion(data.Version())) != 0) {
        error = "type \"" + std::string(data.Type()) + "\" cannot be stored: version \"" + data.Version() +
                "\" reads back as type \"" + typeForVersion(data.Version()) + "\"";
        return false;
    }
    if (data.FPS() < 0 || data.FPS() > 0xFFFF) {
        error = "frame rate " + std::to_string(data.FPS()) + " does not fit in 16 bits";
        return false;
    }
    std::vector<unsigned char> bytes;
    Encoder enc(bytes);
    unsigned char* header = enc.Grow(kHeaderSize);
    std::memcpy(header + kMagicOffset, kMagic, sizeof kMagic);
    // Copies no closing zero; the bytes behind the text are already zero from Grow.
    std::memcpy(header + kVersionOffset, data.Version(), std::strlen(data.Version()));
    writeU32(header + kNameRefOffset, enc.Ref(data.Name()));
    writeU16(enc.At(kFpsOffset), static_cast<uint16_t>(data.FPS()));

    // This section header has to follow the file header directly, because it is filled in below
    // through the fixed kNodeSectionOffset.
    enc.Grow(kSectionHeaderSize);
    if (!writeNodes(enc, data.GetNodes(), 0, error)) return false;
    // Counts the top-level nodes alone; deeper ones are found through their parents' child counts.
    writeU32(enc.At(kNodeSectionOffset), static_cast<uint32_t>(data.GetNodes().size()));
    writeU32(enc.At(kNodeSectionOffset + 4),
             static_cast<uint32_t>(enc.Size() - kNodeSectionOffset - kSectionHeaderSize));
    if (!writeActionSection(enc, data.GetActions(), error)) return false;
    if (!writeActionSection(enc, data.GetSubActions(), error)) return false;

    // The strings go last because every record written before may add one. Their position is then
    // stored in the file header.
    size_t stringSection = enc.Size();
    const std::vector<char>& strings = enc.Strings();
    unsigned char* s = enc.Grow(kSectionHeaderSize + strings.size());
    writeU32(s, static_cast<uint32_t>(enc.StringCount()));
    writeU32(s + 4, static_cast<uint32_t>(strings.size()));
    std::memcpy(s + kSectionHeaderSize, strings.data(), strings.size());
    writeU32(enc.At(kStringSectionOffset), static_cast<uint32_t>(stringSection));
    // Also covers the 32-bit casts made above: no offset, length or count exceeds the total size,
    // so if the total fits, none of them was cut.
    if (enc.Size() > std::numeric_limits<uint32_t>::max()) {
        error = "the file would be larger than 4 GiB";
        return false;
    }
    // The caller's vector was cleared at the start and is touched again only here, so a failure
    // leaves it empty.
    out.swap(bytes);
    return true;
}

}  // namespace an
