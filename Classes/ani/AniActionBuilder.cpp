// Main actions: every track of the action becomes up to five sequences on
// its part, started together, with the end call-back after the last frame.
#include "ani/AniActionBuilder.h"

#include <cstring>
#include <string>

#include "ani/AniActorRunner.h"
#include "ani/CCAniNode.h"
#include "ani/ComEffPart.h"
#include "shared/NodeHelpers.h"
#include "engine/actions/Actions.h"
#include "engine/base/Values.h"
#include "engine/sprites/Sprite.h"

namespace an {

using engine::Color4B;
using engine::Color4F;

// Percentages become bytes by truncating integer division: 50 gives 12750 / 100 = 127 and 100
// gives 255. With colorMode 0 the frame's colour percentages and offsets are ignored and alpha
// alone is taken over, a rule that sameColor mirrors.
void frameColorTarget(const AniFrameData& f, Color4B* multiplier, Color4F* offsets) {
    // Percentages from 0 to 100 fit the byte as they are; for anything else the mask keeps just
    // the low eight bits, it does not clamp.
    auto byte = [](int32_t percent) { return static_cast<unsigned char>((percent * 255 / 100) & 0xFF); };
    if (f.colorMode != 0) {
        *multiplier = Color4B(byte(f.redPercent), byte(f.greenPercent), byte(f.bluePercent), byte(f.alphaPercent));
        *offsets = Color4F(static_cast<float>(f.redOffset), static_cast<float>(f.greenOffset),
                           static_cast<float>(f.blueOffset), static_cast<float>(f.alphaOffset));
    } else {
        *multiplier = Color4B(255, 255, 255, byte(f.alphaPercent));
        *offsets = Color4F(0, 0, 0, 0);
    }
}

void InitNodeWithFirstFrame(engine::Node* part, const AniFrameData& frame) {
    if (!part) return;
    part->setPosition(frame.x, frame.y);
    part->setScale(frame.scaleX, frame.scaleY);
    part->setRotation(frame.rotation);
    // The two angles are set after the plain rotation so that they have the last word. A skewing
    // frame whose angles are both zero keeps the plain rotation from the line above.
    if ((frame.flags & FLAG_SKEW) && (frame.rotationX != 0 || frame.rotationY != 0)) {
        part->setRotationX(frame.rotationX);
        part->setRotationY(frame.rotationY);
    }
    Color4B multiplier;
    Color4F offsets;
    frameColorTarget(frame, &multiplier, &offsets);
    varn::SetNodeColor(part, multiplier, offsets);
}

namespace {

// Decides whether the colour channel needs a step. A change of mode counts as a change by itself.
// In mode 0 equal alpha is enough, since frameColorTarget does not read the other fields there;
// with unequal alpha the last comparison fails on alpha anyway.
bool sameColor(const AniFrameData& a, const AniFrameData& b) {
    if (a.colorMode != b.colorMode) return false;
    if (a.colorMode == 0 && a.alphaPercent == b.alphaPercent) return true;
    return a.redPercent == b.redPercent && a.greenPercent == b.greenPercent && a.bluePercent == b.bluePercent &&
           a.redOffset == b.redOffset && a.greenOffset == b.greenOffset && a.blueOffset == b.blueOffset &&
           a.alphaOffset == b.alphaOffset && a.alphaPercent == b.alphaPercent;
}

void colorTween(ActionList& list, const AniFrameData& f, float duration) {
    Color4B multiplier;
    Color4F offsets;
    frameColorTarget(f, &multiplier, &offsets);
    list.colorTo(duration, multiplier, offsets);
}

}  // namespace

// For the five channel bits, whichever way is taken adds exactly the gap between the two key
// frames to the list. That keeps the parallel channels of a track in step: from frame 10 to frame
// 16 at 0.05 s per frame, each grows by 0.3 s, whether it changes or not. The caller must pass
// neighbouring frames in rising order, or the gap turns negative.
bool addAction(ActionList& list, uint32_t bit, const AniFrameData& cur, const AniFrameData& prev, float spf,
               float /*extra*/) {
    float d = static_cast<float>(cur.frameIndex - prev.frameIndex) * spf;
    // Without tweening the old value is held for the whole gap and the change then follows with
    // duration 0, so the part jumps on the key frame. The flag is read from the frame being
    // reached, not from the one being left.
    if (!cur.tween) {
        list.delay(d);
        d = 0;
    }
    if (cur.flags & bit) {
        switch (bit) {
        case FLAG_POSITION:
            if (cur.x != prev.x || cur.y != prev.y) {
                list.moveTo(d, cur.x, cur.y);
                return true;
            }
            break;
        case FLAG_SCALE:
            if (cur.scaleX != prev.scaleX || cur.scaleY != prev.scaleY) {
                list.scaleTo(d, cur.scaleX, cur.scaleY);
                return true;
            }
            break;
        case FLAG_ROTATION:
            if (cur.rotation != prev.rotation) {
                list.rotateTo(d, cur.rotation);
                return true;
            }
            break;
        case FLAG_SKEW:
            if (cur.rotationX != prev.rotationX || cur.rotationY != prev.rotationY) {
                list.rotateTo(d, cur.rotationX, cur.rotationY);
                return true;
            }
            break;
        case FLAG_COLOR:
            if (!sameColor(cur, prev)) {
                colorTween(list, cur, d);
                return true;
            }
            break;
        // Compares only: no step is appended for a difference, and the return value alone tells
        // the caller about it.
        case FLAG_SUB_PARAMS:
            return cur.subFirstFrame != prev.subFirstFrame || cur.subFrameCount != prev.subFrameCount ||
                   cur.subPlayMode != prev.subPlayMode;
        default:
            return true;
        }
    }
    // Nothing changed on this channel, so a tweened gap is filled with a wait; without it later
    // steps of this list would come too early. An untweened gap was already waited out above,
    // which left d at 0.
    if (d > 0) list.delay(d);
    return false;
}

// Unlike addAction there is no previous frame to compare with: the frame's value is appended even
// if it equals the current one, and the caller supplies the duration. A hold followed by a jump
// needs both `tween` false and FLAG_NO_TWEEN on the frame.
void addAction2(ActionList& list, uint32_t bit, const AniFrameData& f, float duration, bool tween) {
    if (!tween && (f.flags & FLAG_NO_TWEEN)) {
        list.delay(duration);
        duration = 0;
    }
    // A frame that does not carry this channel still takes up its time. After a hold the duration
    // is already 0, so the wait is not counted twice.
    if (!(f.flags & bit)) {
        list.delay(duration);
        return;
    }
    switch (bit) {
    case FLAG_POSITION: list.moveTo(duration, f.x, f.y); break;
    case FLAG_SCALE: list.scaleTo(duration, f.scaleX, f.scaleY); break;
    case FLAG_ROTATION: list.rotateTo(duration, f.rotation); break;
    case FLAG_SKEW: list.rotateTo(duration, f.rotationX, f.rotationY); break;
    case FLAG_COLOR: colorTween(list, f, duration); break;
    default: break;
    }
}

namespace {

// [name, first frame, frame count, play mode] as the call-backs receive them.
engine::Array* callArgs(const char* name, int firstFrame, int frameCount, int playMode) {
    engine::Array* args = engine::Array::create();
    args->addObject(engine::String::create(name ? name : ""));
    args->addObject(engine::Integer::create(firstFrame));
    args->addObject(engine::Integer::create(frameCount));
    args->addObject(engine::Integer::create(playMode));
    return args;
}

}  // namespace

void playSubAni(CCAniNode* node, ActionList& list, const char* subName, int firstFrame, int frameCount,
                int playMode) {
    (void)node;
    // The step holds arguments but no node. The node comes in when the list is made into a
    // sequence or a track, which is why the parameter goes unused here and in playEffect.
    list.call(AniStepKind::CallSub, callArgs(subName, firstFrame, frameCount, playMode));
}

void playEffect(CCAniNode* node, ActionList& list, const char* nodeName, int firstFrame, int frameCount,
                int playMode) {
    (void)node;
    list.call(AniStepKind::CallEff, callArgs(nodeName, firstFrame, frameCount, playMode));
}

// The delay is in unscaled seconds; the node's speed is applied by the track or the Speed wrapper,
// so the end call-back stays aligned with the parts. Recording it in the list also lets
// stopRecordedActions cancel it, so that a replaced action does not report its end.
void playDone(engine::Array* speedList, CCAniNode* node, float delay) {
    AniStepList lists[kChannelCount];
    lists[kChannelMove].delay(delay);
    lists[kChannelMove].call(AniStepKind::CallDone, nullptr);
    if (node->packedPlayback()) {
        // In the runner with the parts' tracks, where the node's own entry
        // would have stepped among theirs.
        AniTrackAction* track =
            AniTrackAction::create(AniTrackProgram::make(lists).get(), 1u << kChannelMove, node->speed(), node);
        if (speedList) speedList->addObject(track);
        node->runTrack(track, node);
        return;
    }
    engine::Action* wrapper = engine::Speed::create(toSequence(lists[kChannelMove], node), node->speed());
    if (speedList) speedList->addObject(wrapper);
    node->runAction(wrapper);
}

// `speedList` must not be null here, in contrast to playDone, where recording is optional.
void runSpeedWrapped(engine::Node* part, engine::FiniteTimeAction* sequence, float factor, engine::Array* speedList) {
    engine::Speed* wrapper = engine::Speed::create(sequence, factor);
    speedList->addObject(wrapper);
    part->runAction(wrapper);
}

void runColorOnSpritesBelow(engine::Node* part, engine::FiniteTimeAction* sequence, float factor,
                            engine::Array* speedList) {
    varn::AllSpriteChildrenRunAction(speedList, part, engine::Speed::create(sequence, factor));
}

void runTrack(CCAniNode* node, engine::Node* part, AniTrackProgram* program, float factor, engine::Array* speedList,
              bool colour) {
    if (!program) return;
    // The colour track made here is just a pattern: it is held for the length of the loop and
    // cloned for each sprite, because a track runs on one target. The clones, not the pattern, are
    // recorded, so stopping and speed changes reach what really runs.
    if (colour) {
        if (!program->hasChannel(kChannelColor)) return;
        engine::RefPtr<AniTrackAction> track(AniTrackAction::create(program, 1u << kChannelColor, factor, node));
        varn::ForEachSpriteBelow(part, [&](engine::Sprite* sprite) {
            AniTrackAction* copy = track->clone();
            node->runTrack(copy, sprite);
            speedList->addObject(copy);
        });
        return;
    }
    // With kChannelColor at 4 this is 16 - 1 = 15, the bits of move, scale, rotate and skew. It
    // holds only while colour comes after the part channels in AniChannel; a new part channel must
    // be placed before it.
    constexpr unsigned kPartChannels = (1u << kChannelColor) - 1;
    if (AniTrackAction* track = AniTrackAction::create(program, kPartChannels, factor, node)) {
        speedList->addObject(track);
        node->runTrack(track, part);
    }
}

void stopRecordedActions(engine::Array* wrappers) {
    if (!wrappers) return;
    // A copy: stopping releases the manager's hold, not the list's.
    const std::vector<engine::Ref*> running = wrappers->objects();
    for (engine::Ref* object : running) {
        auto* action = static_cast<engine::Action*>(object);
        engine::Node* target = action->getTarget();
        // An action without a target is not running on any node, so there is nothing to stop.
        if (!target) continue;
        auto* track = dynamic_cast<AniTrackAction*>(action);
        // A packed track lives in its runner and not in the target's own action list, so it has to
        // be taken out there; stopAction is for the Speed wrappers. The record itself is not
        // emptied here, the caller does that.
        if (track && track->runner()) track->runner()->remove(track);
        else target->stopAction(action);
    }
}

// Works on the parts recorded by beginTrack during the last play. A part that the next action does
// not use thus disappears, while one it does use becomes visible again through its first key frame
// or a show step.
void hideAllNodes(CCAniNode* node) {
    if (engine::Array* parts = node->currNodes()) {
        for (engine::Ref* object : parts->objects()) {
            auto* part = static_cast<engine::Node*>(object);
            node->stopPart(part);
            if (part->isVisible()) part->setVisible(false);
        }
    }
}

void stopAllSubNodes(CCAniNode* node, const char* subName) {
    engine::Array* parts = node->subNodes(subName ? subName : "");
    if (!parts) return;
    for (engine::Ref* object : parts->objects()) node->stopPart(static_cast<engine::Node*>(object));
}

// Visibility is left as it is: the parts merely stop.
void hideAllSubNodes(CCAniNode* node, const char* subName) { stopAllSubNodes(node, subName); }

// Covers a window that opens before the part's first key frame, for example at frame 3 when that
// key frame is at 8. A part still visible from earlier is then hidden through the list, not at
// once. If the first key frame is itself hidden, nothing is appended.
void hideSubNodeByFrameInfo(const char* /*name*/, engine::Node* part, const std::vector<AniFrameData>& frames,
                            int firstFrame, ActionList& list) {
    if (!part || !part->isVisible() || frames.empty()) return;
    if (firstFrame < frames[0].frameIndex && frames[0].visible) {
        list.delay(0);
        list.hide();
    }
}

}  // namespace an

namespace {

using an::ActionList;
using an::CCAniNode;

engine::Node* partOf(CCAniNode* node, const char* name) {
    return name ? node->part(name) : nullptr;
}


// Outside effect mode this prefix alone makes a track an effect, which then gets playEffect calls
// in its move list.
bool isEffectName(const char* name) { return name && std::strncmp(name, "eff_", 4) == 0; }

bool usable(CCAniNode* node) { return node && node->hasParts(); }

// Step 1 shared by the build and the replay of a main action.
const an::AniActionInfo* beginMainAction(CCAniNode* node, const char* actionName) {
    // Both lookups come before anything is stopped, so an unknown action name leaves the current
    // play untouched.
    if (!usable(node)) return nullptr;
    const an::AniActionInfo* action = node->getAniData()->GetAction(actionName);
    if (!action) return nullptr;
    // The order matters: the recorded actions are stopped and the current parts hidden while the
    // two lists still name them, and only then are the lists emptied for the new play. Emptied
    // first, the old play could no longer be found through them.
    an::stopRecordedActions(node->speedActions());
    node->stopPart(node);
    an::hideAllNodes(node);
    node->currNodes()->removeAllObjects();
    node->speedActions()->removeAllObjects();
    // A part each, and the end call-back.
    node->currNodes()->reserve(action->tracks.size());
    node->speedActions()->reserve(action->tracks.size() + 1);
    return action;
}

// Steps 2.1-2.2: stops the part (and a combined-effect part) and records it
// as a current part unless it is an effect.
void beginTrack(CCAniNode* node, const an::AniActionNode& track, engine::Node* part) {
    bool isEffect = node->effectMode() || isEffectName(track.name);
    node->stopPart(part);
    if (node->effectMode()) {
        if (auto* eff = dynamic_cast<an::ComEffPart*>(part)) eff->stop();
    }
    // An effect left out here is not hidden by hideAllNodes at the next play, though its recorded
    // actions are still stopped.
    if (!isEffect) node->currNodes()->addObject(part);
}

// An effect-mode part's play list, stored and (unless only caching) started.
void playEffectList(engine::Node* part, an::CCAniActionCache& cache, const char* actionName, const char* trackName,
                    const an::EffInfoList& effects, bool start, float factor) {
    auto* eff = dynamic_cast<an::ComEffPart*>(part);
    if (!eff) return;
    cache.InsertEffAction(actionName, trackName, effects);
    if (start) eff->play(effects, factor);
}

// Frames count from 0, so the last one starts at length - 1: 31 frames at 0.1 s give a delay of 3
// s. An action of length 1 reports its end after a delay of 0, one of length 0 not at all.
void endMainAction(CCAniNode* node, const an::AniActionInfo* action) {
    if (action->length > 0)
        an::playDone(node->speedActions(), node, node->spf() * static_cast<float>(action->length - 1));
}

}  // namespace

// Builds, caches and, unless `cacheOnly`, starts an action. Caching alone is not free of side
// effects: the running action is still stopped, its parts are hidden and the first key frames are
// applied; just the starting and the end call-back are left out. False means that nothing was
// touched.
bool processAniNodeActions(CCAniNode* node, const char* actionName, bool cacheOnly) {
    using namespace an;
    const AniActionInfo* action = beginMainAction(node, actionName);
    if (!action) return false;
    const float factor = node->speed();
    const float spf = node->spf();
    const bool effectMode = node->effectMode();
    CCAniActionCache& cache = node->actionCache();
    if (node->packedPlayback()) {
        cache.reservePrograms(actionName, action->tracks.size());
        node->reserveTracks(action->tracks.size());
    }

    for (const AniActionNode& track : action->tracks) {
        if (track.frames.empty()) continue;
        engine::Node* part = partOf(node, track.name);
        // A track for a part this node does not have is skipped, and the rest of the action still
        // plays.
        if (!part) continue;
        const bool isEffect = effectMode || isEffectName(track.name);
        beginTrack(node, track, part);

        ActionList lists[kChannelCount];
        EffInfoList effects;
        const AniFrameData& first = track.frames[0];
        InitNodeWithFirstFrame(part, first);

        const float d = static_cast<float>(first.frameIndex) * spf;
        if (d > 0) {
            // A track that begins late waits in all channels: a first key frame at 5 with 0.1 s
            // per frame puts 0.5 s in front of each list. This also means that a colour list may
            // be non-empty without holding a colour change.
            for (ActionList& list : lists) list.delay(d);
            if (first.visible && !part->isVisible()) lists[kChannelMove].show();
        } else {
            part->setVisible(first.visible);
        }
        if (first.flags & FLAG_SUB)
            playSubAni(node, lists[kChannelMove], first.subName, first.subFirstFrame, first.subFrameCount,
                       first.subPlayMode);
        // In effect mode the frames are collected for the part's own play list and carry their
        // visibility with them; otherwise they become timed calls in the move list.
        if (isEffect) {
            if (effectMode)
                effects.push_back({first.subFirstFrame, first.subFrameCount, first.subPlayMode, d, first.visible});
            else
                playEffect(node, lists[kChannelMove], track.name, first.subFirstFrame, first.subFrameCount,
                           first.subPlayMode);
        }

        // Tells a real colour change from a list that holds waits only.
        bool colourUsed = false;
        for (size_t i = 1; i < track.frames.size(); ++i) {
            const AniFrameData& cur = track.frames[i];
            const AniFrameData& prev = track.frames[i - 1];
            addAction(lists[kChannelMove], FLAG_POSITION, cur, prev, spf);
            addAction(lists[kChannelScale], FLAG_SCALE, cur, prev, spf);
            addAction(lists[kChannelRotate], FLAG_ROTATION, cur, prev, spf);
            addAction(lists[kChannelSkew], FLAG_SKEW, cur, prev, spf);
            if (addAction(lists[kChannelColor], FLAG_COLOR, cur, prev, spf)) colourUsed = true;
            // The switch follows the move step, which has just used up the gap, so it takes effect
            // on the current key frame and not on the previous one. The sub-action and effect
            // calls below rely on the same order.
            if (cur.visible != prev.visible && !effectMode) {
                if (cur.visible) lists[kChannelMove].show();
                else lists[kChannelMove].hide();
            }
            // From the second key frame on, a sub-action call takes the place of the effect entry;
            // the first key frame can issue both.
            if (cur.flags & FLAG_SUB) {
                playSubAni(node, lists[kChannelMove], cur.subName, cur.subFirstFrame, cur.subFrameCount,
                           cur.subPlayMode);
            } else if (isEffect) {
                if (effectMode)
                    effects.push_back({cur.subFirstFrame, cur.subFrameCount, cur.subPlayMode, 0.0f, cur.visible});
                else
                    playEffect(node, lists[kChannelMove], track.name, cur.subFirstFrame, cur.subFrameCount,
                               cur.subPlayMode);
            }
        }

        // A track with a single key frame at 0 and no calls ends here: its pose was already
        // applied directly, so nothing needs to run or be stored.
        if (lists[kChannelMove].empty() && effects.empty()) continue;
        // Waits alone would start a copy on each sprite below the part without changing any
        // colour.
        if (!colourUsed) lists[kChannelColor] = ActionList();
        if (node->packedPlayback()) {
            const engine::RefPtr<AniTrackProgram> program = AniTrackProgram::make(lists);
            cache.InsertProgram(actionName, track.name, program.get());
            // Part channels, then effect list, then colour: the unpacked branch and the cached
            // replay start things in the same order.
            if (!cacheOnly) an::runTrack(node, part, program.get(), factor, node->speedActions(), false);
            if (effectMode) playEffectList(part, cache, actionName, track.name, effects, !cacheOnly, factor);
            if (!cacheOnly) an::runTrack(node, part, program.get(), factor, node->speedActions(), true);
            continue;
        }
        // Stops at skew because colour runs on the sprites below the part and not on the part
        // itself. Empty lists are not stored, so the replay has to cope with absent channels.
        for (int channel = kChannelMove; channel <= kChannelSkew; ++channel) {
            if (lists[channel].empty()) continue;
            engine::FiniteTimeAction* sequence = toSequence(lists[channel], node);
            cache.InsertAction(actionName, track.name, channel, sequence);
            if (!cacheOnly) an::runSpeedWrapped(part, sequence, factor, node->speedActions());
        }
        if (effectMode) playEffectList(part, cache, actionName, track.name, effects, !cacheOnly, factor);
        if (colourUsed) {
            engine::FiniteTimeAction* sequence = toSequence(lists[kChannelColor], node);
            cache.InsertAction(actionName, track.name, kChannelColor, sequence);
            if (!cacheOnly) an::runColorOnSpritesBelow(part, sequence, factor, node->speedActions());
        }
    }
    if (!cacheOnly) endMainAction(node, action);
    return true;
}

// Replays without rebuilding the lists. Pose and first visibility were applied directly and are
// not in the cache, so they are set again here. The speed is read afresh, but the cached durations
// were computed from the seconds per frame at build time.
bool processAniNodeActionsCached(CCAniNode* node, const char* actionName) {
    using namespace an;
    const AniActionInfo* action = beginMainAction(node, actionName);
    if (!action) return false;
    const float factor = node->speed();
    const float spf = node->spf();
    CCAniActionCache& cache = node->actionCache();
    if (node->packedPlayback()) node->reserveTracks(action->tracks.size());

    for (const AniActionNode& track : action->tracks) {
        if (track.frames.empty()) continue;
        engine::Node* part = partOf(node, track.name);
        if (!part) continue;
        beginTrack(node, track, part);
        const AniFrameData& first = track.frames[0];
        InitNodeWithFirstFrame(part, first);
        // Only a track that starts at time 0 is switched at once; a later start is left to the
        // show step in its stored move list.
        if (static_cast<float>(first.frameIndex) * spf == 0) part->setVisible(first.visible);
        if (node->packedPlayback()) {
            AniTrackProgram* program = cache.GetProgram(actionName, track.name);
            // A track for which the build stored no program needs no check here, since runTrack
            // accepts null.
            an::runTrack(node, part, program, factor, node->speedActions(), false);
            if (node->effectMode()) {
                auto* eff = dynamic_cast<ComEffPart*>(part);
                const EffInfoList* effects = cache.GetEffAction(actionName, track.name);
                if (eff && effects) eff->play(*effects, factor);
            }
            an::runTrack(node, part, program, factor, node->speedActions(), true);
            continue;
        }
        for (int channel = kChannelMove; channel <= kChannelSkew; ++channel) {
            // Channels that were empty at build time have no entry and are passed over.
            if (engine::FiniteTimeAction* sequence = cache.GetAction(actionName, track.name, channel))
                an::runSpeedWrapped(part, sequence, factor, node->speedActions());
        }
        if (node->effectMode()) {
            auto* eff = dynamic_cast<ComEffPart*>(part);
            const EffInfoList* effects = cache.GetEffAction(actionName, track.name);
            if (eff && effects) eff->play(*effects, factor);
        }
        // Present only if the colour really changed during the build; otherwise the colour from
        // the first key frame simply stays.
        if (engine::FiniteTimeAction* colour = cache.GetAction(actionName, track.name, kChannelColor))
            an::runColorOnSpritesBelow(part, colour, factor, node->speedActions());
    }
    endMainAction(node, action);
    return true;
}
