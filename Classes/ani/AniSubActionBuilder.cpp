// Sub-action windows: frames ff … ff + fn − 1 of a secondary timeline,
// started from a key frame of a main action. Play mode 2 wraps the window
// around the sub-action's length; other modes stop at its end.
#include <cstdint>
#include <string>

#include "ani/AniActionBuilder.h"
#include "ani/CCAniNode.h"
#include "shared/NodeHelpers.h"
#include "engine/actions/Actions.h"
#include "engine/base/Values.h"

namespace {

using an::ActionList;
using an::AniFrameData;
using an::CCAniNode;

// Cache key of one window: "walk", 3 and 5 give "walk_3_5". The build stores under it and the
// replay looks up with it, so both must form it here.
std::string windowKey(const char* subName, int firstFrame, int frameCount) {
    return std::string(subName) + "_" + std::to_string(firstFrame) + "_" + std::to_string(frameCount);
}


// Step 1 shared by the build and the replay: the sub-action with a non-zero
// length, its parts stopped and both of its lists emptied.
const an::AniActionInfo* beginSubAction(CCAniNode* node, const char* subName, engine::Array** parts,
                                        engine::Array** speeds) {
    // Null tells both callers to return false without starting a track. It covers a missing node,
    // name or part table, an unknown sub-action, a zero length and missing lists.
    if (!node || !subName || !node->hasParts()) return nullptr;
    const an::AniActionInfo* sub = node->getAniData()->GetSubAction(subName);
    if (!sub || sub->length == 0) return nullptr;
    an::hideAllSubNodes(node, subName);
    *parts = node->subNodes(subName);
    *speeds = node->subAniSpeedActions(subName);
    if (!*parts || !*speeds) return nullptr;
    // The running actions are stopped through the speeds list, so this has to come before that
    // list is emptied.
    an::stopRecordedActions(*speeds);
    (*parts)->removeAllObjects();
    (*speeds)->removeAllObjects();
    // Recorded when the window starts (a replay from the cache builds
    // nothing), so that pause, speed changes and stop reach its parts.
    node->startedSubActions().insert(subName);
    return sub;
}

// The key-frame walk of one track over the window (steps 2-4).
struct WindowWalk {
    // Must not be empty: `run` reads `frames[0]` straight away. The build skips tracks without
    // frames before it makes a walk.
    const std::vector<AniFrameData>& frames;
    int ff, fn, playMode, L;
    float spf;
    ActionList* lists;
    // Set once a key's alpha differs from the last one noted, which starts at 100. A track whose
    // keys all hold 100 leaves it false, and the build then drops the colour list.
    bool colourUsed = false;

    // Gives every channel the same leading wait, so that their first values are reached together.
    void delayAll(float u) {
        for (int i = 0; i < an::kChannelCount; ++i) lists[i].delay(u);
    }

    // Turns the window into timed steps. `c` counts frames from the window's start, `l` is the
    // matching frame of the sub-action, and `h` is the window frame up to which steps have been
    // written, so `(c - h) * spf` is the time the next step must cover.
    void run(engine::Node* part) {
        // Counts in 64 bits: first frame plus count may pass the 32-bit range.
        const int n = static_cast<int>(frames.size());
        const int64_t first = frames[0].frameIndex;
        // A lone key frame holds to the sub-action's end: with L = 20 and its key at 5, frames 5
        // to 19 count as covered. With more keys the range ends at the last one.
        const int64_t last = n == 1 ? int64_t(L) - 1 : frames[static_cast<size_t>(n - 1)].frameIndex;
        int64_t c = 0, h = 0;
        bool vis = part->isVisible();
        int lastAlpha = 100;
        bool tw = true, pending = true;
        ActionList& move = lists[an::kChannelMove];

        while (c < fn) {
            int64_t l = int64_t(ff) + c;
            if (l >= L) {
                if (playMode != 2) break;
                // Mode 2 continues from the start: with L = 10, ff = 8 and c = 2, frame 10 becomes
                // frame 0. A part still visible is hidden at this point, after a wait for the time
                // since `h`, and a later visible key shows it again.
                l %= L;
                if (vis) {
                    move.delay(static_cast<float>(c - h) * spf);
                    move.hide();
                    vis = false;
                    h = c;
                }
            }
            // No key covers this frame. Only `c` moves on; `h` stays, so the skipped frames become
            // part of the next step's time.
            if (l < first || l > last) {
                ++c;
                continue;
            }
            bool restart = false, endAll = false;
            for (int k = 0; k < n; ++k) {
                const AniFrameData& fd = frames[static_cast<size_t>(k)];
                // Finds the key that covers `l` by passing over those whose successor has been
                // reached too. With keys at 0, 10 and 20 and l = 12, key 0 is passed because 12 >=
                // 10, and key 10 is taken because 12 < 20.
                const bool passed = l > fd.frameIndex &&
                                    ((k < n - 1 && l >= frames[static_cast<size_t>(k + 1)].frameIndex) ||
                                     (n == 1 && (fd.flags & an::FLAG_NO_TWEEN) && fd.tween));
                if (passed || (fd.tween && fn == 1)) continue;

                float u = static_cast<float>(c - h) * spf;
                // The first key written is a starting state, not something to move towards. With
                // ff = 0, a first key at 6 and spf 0.05, all channels wait 0.3 s and the key is
                // then applied with u = 0. Clearing `vis` makes a visible key write its show step.
                if (pending && u > 0) {
                    delayAll(u);
                    u = 0;
                    vis = false;
                }
                // `tw` was settled by the key before this one, at the foot of the loop, and is
                // true for the first key.
                an::addAction2(lists[an::kChannelMove], an::FLAG_POSITION, fd, u, tw);
                an::addAction2(lists[an::kChannelScale], an::FLAG_SCALE, fd, u, tw);
                an::addAction2(lists[an::kChannelRotate], an::FLAG_ROTATION, fd, u, tw);
                an::addAction2(lists[an::kChannelSkew], an::FLAG_SKEW, fd, u, tw);
                an::addAction2(lists[an::kChannelColor], an::FLAG_COLOR, fd, u, tw);
                if (fd.alphaPercent != lastAlpha) colourUsed = true;
                if (vis != fd.visible) {
                    if (fd.visible) move.show();
                    else if (c < fn) move.hide();
                    lastAlpha = fd.alphaPercent;
                }
                vis = fd.visible;
                // A next key frame before the current frame (key frames out of
                // order) would send the count back: the walk ends here as at
                // the last key frame.
                if (k == n - 1 || frames[static_cast<size_t>(k + 1)].frameIndex < l) {
                    h = c;
                    pending = false;
                    break;
                }
                // Window frame of the next key: with c = 2, l = 12 and a next key at 20, o is 10.
                // The difference is taken from the wrapped `l`, so it also holds after a wrap.
                const int64_t o = c + frames[static_cast<size_t>(k + 1)].frameIndex - l;
                l = int64_t(ff) + o;
                if (l >= L) {
                    if (playMode != 2) {
                        endAll = true;
                        break;
                    }
                    l %= L;
                }
                // The next key's frame, once wrapped, may fall outside the keyed range. The outer
                // loop then takes up the search again one frame later, with `h` left at the key
                // just written.
                if (l < first || l > last) {
                    h = c;
                    c = o + 1;
                    pending = false;
                    restart = true;
                    break;
                }
                h = c;
                c = o;
                pending = false;
                tw = (fd.flags & an::FLAG_NO_TWEEN) ? fd.tween : true;
            }
            if (endAll) break;
            if (restart) continue;
            ++c;
        }
        // Nothing was put on the move list, so the window gave this part no show, hide or
        // movement; a part that is visible now is hidden.
        if (move.empty() && part->isVisible()) move.hide();
    }
};

}  // namespace

// Builds the window's steps for each track, stores them in the node's cache and starts them at the
// node's speed. Returns false when the sub-action cannot be started; tracks without a name, frames
// or a matching part are passed over.
bool processSubAniNodeActions(CCAniNode* node, const char* subName, int ff, int fn, int playMode) {
    engine::Array* parts = nullptr;
    engine::Array* speeds = nullptr;
    const an::AniActionInfo* sub = beginSubAction(node, subName, &parts, &speeds);
    if (!sub) return false;
    const float factor = node->speed();
    const std::string key = windowKey(subName, ff, fn);
    an::CCAniActionCache& cache = node->actionCache();

    for (const an::AniActionNode& track : sub->tracks) {
        if (track.frames.empty() || !track.name) continue;
        engine::Node* part = node->part(track.name);
        if (!part) continue;
        parts->addObject(part);
        ActionList lists[an::kChannelCount];
        // Gets the move list before the walk does, so whatever it adds runs ahead of the walk's
        // steps and counts in the walk's closing test for an empty list.
        an::hideSubNodeByFrameInfo(subName, part, track.frames, ff, lists[an::kChannelMove]);
        WindowWalk walk{track.frames, ff, fn, playMode, sub->length, node->spf(), lists};
        walk.run(part);

        if (!walk.colourUsed) lists[an::kChannelColor] = ActionList();
        if (node->packedPlayback()) {
            const engine::RefPtr<an::AniTrackProgram> program = an::AniTrackProgram::make(lists);
            cache.InsertProgram(key, track.name, program.get());
            an::runTrack(node, part, program.get(), factor, speeds, false);
            an::runTrack(node, part, program.get(), factor, speeds, true);
            continue;
        }
        // Relies on the channels from move to skew being consecutive, with colour outside that
        // range. An empty channel is neither cached nor run, which is why the replay tests each
        // look-up for null.
        for (int channel = an::kChannelMove; channel <= an::kChannelSkew; ++channel) {
            if (lists[channel].empty()) continue;
            engine::FiniteTimeAction* sequence = an::toSequence(lists[channel], node);
            cache.InsertAction(key, track.name, channel, sequence);
            an::runSpeedWrapped(part, sequence, factor, speeds);
        }
        if (walk.colourUsed) {
            engine::FiniteTimeAction* sequence = an::toSequence(lists[an::kChannelColor], node);
            cache.InsertAction(key, track.name, an::kChannelColor, sequence);
            an::runColorOnSpritesBelow(part, sequence, factor, speeds);
        }
    }
    return true;
}

// Replays a window from the cache without walking its key frames. `ff` and `fn` must be those of
// the build, since they form the key; the play mode is already worked into the stored steps.
bool processSubAniNodeActionsCached(CCAniNode* node, const char* subName, int ff, int fn) {
    engine::Array* parts = nullptr;
    engine::Array* speeds = nullptr;
    const an::AniActionInfo* sub = beginSubAction(node, subName, &parts, &speeds);
    if (!sub) return false;
    const float factor = node->speed();
    const std::string key = windowKey(subName, ff, fn);
    an::CCAniActionCache& cache = node->actionCache();

    for (const an::AniActionNode& track : sub->tracks) {
        if (!track.name) continue;
        engine::Node* part = node->part(track.name);
        if (!part) continue;
        parts->addObject(part);
        if (node->packedPlayback()) {
            an::AniTrackProgram* program = cache.GetProgram(key, track.name);
            an::runTrack(node, part, program, factor, speeds, false);
            an::runTrack(node, part, program, factor, speeds, true);
            continue;
        }
        for (int channel = an::kChannelMove; channel <= an::kChannelSkew; ++channel) {
            if (engine::FiniteTimeAction* sequence = cache.GetAction(key, track.name, channel))
                an::runSpeedWrapped(part, sequence, factor, speeds);
        }
        if (engine::FiniteTimeAction* colour = cache.GetAction(key, track.name, an::kChannelColor))
            an::runColorOnSpritesBelow(part, colour, factor, speeds);
    }
    return true;
}
