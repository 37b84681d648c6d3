/*
 * Formats a loaded animation as text onto a stream the caller supplies, without changing the
 * animation. The dump goes through the node tree recursively, then through both action lists down
 * to the single key frame, where flag bits decide which values are printed. The statistics give
 * totals instead, taken mostly from the animation's own counters. The string pool figures there
 * come from the shared pool, not from the animation passed in.
 */
#include "AniText.h"

#include <iomanip>
#include <string>

#include "ani/xaniStrings/xaniStrs.h"

namespace varn_xani {

namespace {

// Streaming a null character pointer is undefined behaviour, so null names are printed as empty
// ones.
const char* text(const char* s) { return s ? s : ""; }

// Anything other than 1 or 2 counts as an effect. dumpNodes repeats that test for the effect
// fields and prints the raw number too, so unusual types stay visible.
const char* nodeKind(int32_t type) {
    switch (type) {
        case 1: return "sprite";
        case 2: return "nested animation";
        default: return "effect";
    }
}

// Prints each node before its children, so the indentation shows the tree: depth 0 gets 2 spaces,
// depth 2 gets 6. Recursion ends where children is empty.
void dumpNodes(std::ostream& out, const std::vector<an::AniNodeData>& nodes, int depth) {
    for (const an::AniNodeData& n : nodes) {
        out << std::string(static_cast<size_t>(depth) * 2 + 2, ' ') << '"' << text(n.name) << "\" " << nodeKind(n.type)
            << " (type " << n.type << ")";
        // A null image drops the whole field, unlike a null name, which prints as "".
        if (n.img) out << " img \"" << n.img << '"';
        out << (n.visible ? " visible" : " hidden") << " pos " << n.x << ',' << n.y << " z " << n.zOrder << " anchor "
            << n.anchorX << ',' << n.anchorY << " scale " << n.scaleX << ',' << n.scaleY << " rot " << n.rotation
            << " skew " << n.rotationX << ',' << n.rotationY;
        // Keep this condition in step with the default case of nodeKind, or nodes labelled as
        // effects would lose these values.
        if (n.type != 1 && n.type != 2)
            out << " effect pos " << n.effectX << ',' << n.effectY << " size " << n.effectWidth << 'x'
                << n.effectHeight << " anchor " << n.effectAnchorX << ',' << n.effectAnchorY;
        if (!n.children.empty()) out << " children " << n.children.size();
        out << '\n';
        dumpNodes(out, n.children, depth + 1);
    }
}

// A value tied to a flag is printed only when its bit is set, so a missing "pos" means the frame
// does not carry one, not that it is zero. Index, visibility, tween and alpha do not depend on a
// flag.
void dumpFrame(std::ostream& out, const an::AniFrameData& f) {
    out << "      frame " << f.frameIndex << (f.visible ? " visible" : " hidden") << (f.tween ? " tween" : " hold")
        << " flags " << flagNames(f.flags);
    if (f.flags & an::FLAG_POSITION) out << " pos " << f.x << ',' << f.y;
    if (f.flags & an::FLAG_SCALE) out << " scale " << f.scaleX << ',' << f.scaleY;
    if (f.flags & an::FLAG_ROTATION) out << " rot " << f.rotation;
    if (f.flags & an::FLAG_SKEW) out << " skew " << f.rotationX << ',' << f.rotationY;
    // Alpha stands outside the colour test, so a frame with FLAG_COLOR shows it twice, here and as
    // the fourth rgba figure.
    out << " alpha " << f.alphaPercent << '%';
    if (f.flags & an::FLAG_COLOR)
        out << " colour mode " << f.colorMode << " rgba% " << f.redPercent << ',' << f.greenPercent << ','
            << f.bluePercent << ',' << f.alphaPercent << " offsets " << f.redOffset << ',' << f.greenOffset << ','
            << f.blueOffset << ',' << f.alphaOffset;
    if (f.flags & an::FLAG_SUB) out << " sub \"" << text(f.subName) << '"';
    // The two numbers are a first frame and a count, not a range: 4+10 has a count of ten,
    // starting at 4.
    if (f.flags & an::FLAG_SUB_PARAMS)
        out << " sub frames " << f.subFirstFrame << '+' << f.subFrameCount << " mode " << f.subPlayMode;
    out << '\n';
}

// Adds up the key frames of every track: tracks with 3 and 5 give 8. This is separate from the
// action's length, which dumpActions prints beside it.
size_t trackFrames(const an::AniActionInfo& action) {
    size_t frames = 0;
    for (const an::AniActionNode& t : action.tracks) frames += t.frames.size();
    return frames;
}

// Serves actions and sub-actions alike, as both are lists of the same type; only the title tells
// them apart in the output.
void dumpActions(std::ostream& out, const char* title, const std::vector<an::AniActionInfo>& actions) {
    out << title << " (" << actions.size() << "):\n";
    for (const an::AniActionInfo& a : actions) {
        out << "  \"" << text(a.name) << "\" length " << a.length << " frames, " << a.tracks.size() << " tracks, "
            << trackFrames(a) << " key frames\n";
        for (const an::AniActionNode& t : a.tracks) {
            out << "    track \"" << text(t.name) << "\": " << t.frames.size() << " key frames\n";
            for (const an::AniFrameData& f : t.frames) dumpFrame(out, f);
        }
    }
}

size_t countTracks(const std::vector<an::AniActionInfo>& actions) {
    size_t tracks = 0;
    for (const an::AniActionInfo& a : actions) tracks += a.tracks.size();
    return tracks;
}

}  // namespace

// Names are joined in table order, so position and scale together give "position|scale" whatever
// their bit values. No bits at all give "none".
std::string flagNames(uint32_t flags) {
    static const struct {
        uint32_t bit;
        const char* name;
    } kNames[] = {{an::FLAG_POSITION, "position"}, {an::FLAG_SCALE, "scale"},   {an::FLAG_ROTATION, "rotation"},
                  {an::FLAG_SKEW, "skew"},         {an::FLAG_COLOR, "colour"},  {an::FLAG_SUB, "sub"},
                  {an::FLAG_SUB_PARAMS, "sub-params"}, {an::FLAG_NO_TWEEN, "no-tween"}};
    std::string names;
    // Gathers every bit the table names, set or not, so that the remainder below holds just the
    // bits without a name. A new row in the table leaves the remainder by itself.
    uint32_t known = 0;
    for (const auto& n : kNames) {
        known |= n.bit;
        if (flags & n.bit) names += (names.empty() ? "" : "|") + std::string(n.name);
    }
    if (flags & ~known) {
        // Room for "0x", eight hexadecimal digits and the terminator, 11 bytes for a full 32-bit
        // value.
        char rest[16];
        std::snprintf(rest, sizeof rest, "0x%x", flags & ~known);
        names += (names.empty() ? "" : "|") + std::string(rest);
    }
    return names.empty() ? "none" : names;
}

// NodeCount in the heading and the nodes printed below come from separate calls on the animation;
// the count is not derived from the walk.
void writeDump(std::ostream& out, const an::AniData& data) {
    out << "animation \"" << data.Name() << "\" version \"" << data.Version() << "\" type \"" << data.Type()
        << "\" fps " << data.FPS() << '\n';
    out << "nodes (" << data.NodeCount() << "):\n";
    dumpNodes(out, data.GetNodes(), 0);
    dumpActions(out, "actions", data.GetActions());
    dumpActions(out, "sub-actions", data.GetSubActions());
}

// The file size is passed in by the caller. Each memory line shows the animation's own total next
// to its count and unit size, so the product can be checked by eye; nothing is multiplied here.
void writeStats(std::ostream& out, const an::AniData& data, size_t fileSize) {
    out << "animation \"" << data.Name() << "\" version \"" << data.Version() << "\" type \"" << data.Type()
        << "\" fps " << data.FPS() << '\n'
        << "file bytes           " << fileSize << '\n'
        << "nodes                " << data.NodeCount() << " (" << data.GetNodes().size() << " top-level)\n"
        << "actions              " << data.GetActions().size() << " (" << countTracks(data.GetActions())
        << " tracks, " << data.ActionFrameCount() << " key frames)\n"
        << "sub-actions          " << data.GetSubActions().size() << " (" << countTracks(data.GetSubActions())
        << " tracks, " << data.SubActionFrameCount() << " key frames)\n"
        << "nodes memory         " << data.NodesMem() << " (" << data.NodeCount() << " x " << an::AniData::kNodeMem
        << ")\n"
        << "actions memory       " << data.ActionsMem() << " (" << data.ActionFrameCount() << " x "
        << an::AniData::kFrameMem << ")\n"
        << "sub-actions memory   " << data.SubActionsMem() << " (" << data.SubActionFrameCount() << " x "
        << an::AniData::kFrameMem << ")\n"
        << "animation memory     " << data.Mem() << '\n'
        << "string pool          " << an::xaniStrs::StrNum() << " strings, " << an::xaniStrs::Mem() << " bytes\n";
}

}  // namespace varn_xani
