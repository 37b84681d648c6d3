/*
 * Walks two loaded animations side by side and stops at the first value that differs, keeping a
 * text that says where it was. SameAniData drives the walk: header texts and counts first, then
 * the node tree, the actions and the sub-actions. Each check returns true to go on; a failing one
 * stores its text and returns false, which the && chains pass straight up. The place is built on
 * the way down, each level adding its index and name to the text it was given.
 */
#include "content/ani/AniCompare.h"

#include <cmath>
#include <cstring>

namespace an {

namespace {

class Comparer {
public:
    explicit Comparer(bool samePointers) : samePointers_(samePointers) {}
    const std::string& difference() const { return difference_; }

    // Null becomes a literal "" first, and the address test is skipped for an empty text, so null
    // against "" passes even with samePointers_. Two separate buffers that both hold "run" pass by
    // content but fail with samePointers_.
    bool Text(const char* a, const char* b, const std::string& what) {
        const char* x = a ? a : "";
        const char* y = b ? b : "";
        if (std::strcmp(x, y) != 0) return Fail(what + ": \"" + x + "\" vs \"" + y + "\"");
        if (samePointers_ && *x && x != y) return Fail(what + ": equal texts at different addresses");
        return true;
    }
    // Takes flags, 32-bit fields and container sizes alike: long long is wide enough that two
    // different 32-bit values never become equal, whatever their sign.
    bool Int(long long a, long long b, const std::string& what) {
        return a == b || Fail(what + ": " + std::to_string(a) + " vs " + std::to_string(b));
    }
    // NaN counts as equal to NaN, because plain == would report a record as different from its own
    // copy. There is no tolerance: neighbouring floats differ.
    bool Float(float a, float b, const std::string& what) {
        return a == b || (std::isnan(a) && std::isnan(b)) ||
               Fail(what + ": " + std::to_string(a) + " vs " + std::to_string(b));
    }

    // Matches nodes by position, so two swapped siblings are a difference. The children come last
    // in the chain, so a node's own field is named before anything below it. A mismatch two levels
    // down reads like: tree node 0 "body" node 2 "hand" x: 1.000000 vs 2.000000.
    bool Nodes(const std::vector<AniNodeData>& a, const std::vector<AniNodeData>& b, const std::string& where) {
        if (!Int(static_cast<long long>(a.size()), static_cast<long long>(b.size()), where + " node count"))
            return false;
        // Indexing b with a's range relies on the size check above.
        for (size_t i = 0; i < a.size(); ++i) {
            const AniNodeData& x = a[i];
            const AniNodeData& y = b[i];
            std::string at = where + " node " + std::to_string(i) + " \"" + (x.name ? x.name : "") + "\"";
            bool same = Text(x.name, y.name, at + " name") && Text(x.img, y.img, at + " img") &&
                        Int(x.visible, y.visible, at + " visible") && Int(x.type, y.type, at + " type") &&
                        Float(x.x, y.x, at + " x") && Float(x.y, y.y, at + " y") &&
                        Float(x.anchorX, y.anchorX, at + " anchorX") && Float(x.anchorY, y.anchorY, at + " anchorY") &&
                        Float(x.effectAnchorX, y.effectAnchorX, at + " effectAnchorX") &&
                        Float(x.effectAnchorY, y.effectAnchorY, at + " effectAnchorY") &&
                        Int(x.zOrder, y.zOrder, at + " zOrder") && Float(x.rotation, y.rotation, at + " rotation") &&
                        Float(x.scaleX, y.scaleX, at + " scaleX") && Float(x.scaleY, y.scaleY, at + " scaleY") &&
                        Float(x.rotationX, y.rotationX, at + " rotationX") &&
                        Float(x.rotationY, y.rotationY, at + " rotationY") &&
                        Float(x.effectX, y.effectX, at + " effectX") && Float(x.effectY, y.effectY, at + " effectY") &&
                        Float(x.effectWidth, y.effectWidth, at + " effectWidth") &&
                        Float(x.effectHeight, y.effectHeight, at + " effectHeight") &&
                        Nodes(x.children, y.children, at);
            if (!same) return false;
        }
        return true;
    }

    // Every value is compared, whether or not the frame's flags name its group. The flags come
    // last, so when a value and its flag both changed, the value is the one reported.
    bool Frame(const AniFrameData& x, const AniFrameData& y, const std::string& at) {
        return Int(x.visible, y.visible, at + " visible") && Int(x.frameIndex, y.frameIndex, at + " frameIndex") &&
               Float(x.x, y.x, at + " x") && Float(x.y, y.y, at + " y") && Float(x.scaleX, y.scaleX, at + " scaleX") &&
               Float(x.scaleY, y.scaleY, at + " scaleY") && Float(x.rotation, y.rotation, at + " rotation") &&
               Float(x.rotationX, y.rotationX, at + " rotationX") &&
               Float(x.rotationY, y.rotationY, at + " rotationY") &&
               Int(x.alphaPercent, y.alphaPercent, at + " alphaPercent") &&
               Int(x.alphaOffset, y.alphaOffset, at + " alphaOffset") &&
               Int(x.redPercent, y.redPercent, at + " redPercent") && Int(x.redOffset, y.redOffset, at + " redOffset") &&
               Int(x.greenPercent, y.greenPercent, at + " greenPercent") &&
               Int(x.greenOffset, y.greenOffset, at + " greenOffset") &&
               Int(x.bluePercent, y.bluePercent, at + " bluePercent") &&
               Int(x.blueOffset, y.blueOffset, at + " blueOffset") && Int(x.colorMode, y.colorMode, at + " colorMode") &&
               Int(x.tween, y.tween, at + " tween") && Text(x.subName, y.subName, at + " subName") &&
               Int(x.subFirstFrame, y.subFirstFrame, at + " subFirstFrame") &&
               Int(x.subFrameCount, y.subFrameCount, at + " subFrameCount") &&
               Int(x.subPlayMode, y.subPlayMode, at + " subPlayMode") && Int(x.flags, y.flags, at + " flags");
    }

    // Serves actions and sub-actions; `kind` opens the message to tell them apart. Each count is
    // compared before the loop that indexes b by it, an order to keep when adding checks.
    bool Actions(const std::vector<AniActionInfo>& a, const std::vector<AniActionInfo>& b, const std::string& kind) {
        if (!Int(static_cast<long long>(a.size()), static_cast<long long>(b.size()), kind + " count")) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            std::string at = kind + " " + std::to_string(i) + " \"" + (a[i].name ? a[i].name : "") + "\"";
            if (!Text(a[i].name, b[i].name, at + " name") || !Int(a[i].length, b[i].length, at + " length") ||
                !Int(static_cast<long long>(a[i].tracks.size()), static_cast<long long>(b[i].tracks.size()),
                     at + " track count"))
                return false;
            for (size_t t = 0; t < a[i].tracks.size(); ++t) {
                const AniActionNode& x = a[i].tracks[t];
                const AniActionNode& y = b[i].tracks[t];
                std::string track = at + " track " + std::to_string(t) + " \"" + (x.name ? x.name : "") + "\"";
                if (!Text(x.name, y.name, track + " name") ||
                    !Int(static_cast<long long>(x.frames.size()), static_cast<long long>(y.frames.size()),
                         track + " frame count"))
                    return false;
                for (size_t f = 0; f < x.frames.size(); ++f)
                    if (!Frame(x.frames[f], y.frames[f], track + " frame " + std::to_string(f))) return false;
            }
        }
        return true;
    }

private:
    // Returns false so that a check can be written as "a == b || Fail(...)". A second call would
    // overwrite the first text, so callers have to stop at the first false.
    bool Fail(std::string what) {
        difference_ = std::move(what);
        return false;
    }

    bool samePointers_;
    std::string difference_;
};

}  // namespace

bool SameAniData(const AniData& a, const AniData& b, std::string* difference, bool samePointers) {
    Comparer c(samePointers);
    // The header texts are owned copies, not pooled: compare them by content.
    Comparer byContent(false);
    bool same = byContent.Text(a.Name(), b.Name(), "name") && byContent.Text(a.Version(), b.Version(), "version") &&
                byContent.Text(a.Type(), b.Type(), "type") && c.Int(a.FPS(), b.FPS(), "fps") &&
                c.Int(a.NodeCount(), b.NodeCount(), "node count") &&
                c.Int(a.ActionFrameCount(), b.ActionFrameCount(), "action frame count") &&
                c.Int(a.SubActionFrameCount(), b.SubActionFrameCount(), "sub-action frame count") &&
                c.Nodes(a.GetNodes(), b.GetNodes(), "tree") && c.Actions(a.GetActions(), b.GetActions(), "action") &&
                c.Actions(a.GetSubActions(), b.GetSubActions(), "sub-action");
    // The && chain ends at its first failure, so just one of the two comparers holds a text. When
    // the animations match, `difference` is left as the caller had it.
    if (!same && difference) *difference = byContent.difference().empty() ? c.difference() : byContent.difference();
    return same;
}

}  // namespace an
