#pragma once
// Turns an action's key-frame tracks into the engine's timed actions on the
// parts of an animation node. Per track up to five parallel sequences
// (channel 0 move, 1 scale, 2 rotate, 3 skew, 4 colour) of "to" actions
// whose durations come from the frame gaps; visibility switches and the
// sub-action and effect call-backs go into the move list. The lists become
// either the engine's sequences, each run inside a Speed wrapper, or one
// packed track action per part (AniTrackProgram.h) stepped by the node's
// runner (AniActorRunner.h), as the node chooses; either way the wrappers
// are recorded on the node, so speed changes reach them, and what was built
// is stored in the node's action cache for replays.
#include <vector>

#include "ani/AniRecords.h"
#include "ani/AniTrackProgram.h"
#include "ani/tagEffInfo.h"
#include "engine/base/Geometry.h"

namespace engine {
class Array;
class FiniteTimeAction;
class Node;
}  // namespace engine

namespace an {

class CCAniNode;

using ActionList = AniStepList;

enum AniChannel { kChannelMove = 0, kChannelScale, kChannelRotate, kChannelSkew, kChannelColor, kChannelCount };

// The colour multiplier and offsets a key frame asks for.
void frameColorTarget(const AniFrameData& frame, engine::Color4B* multiplier, engine::Color4F* offsets);

// Applies a key frame at once: position, scale and rotation always, the two
// rotation angles when the frame skews, and the colour of the sprites below.
void InitNodeWithFirstFrame(engine::Node* part, const AniFrameData& frame);
// One channel step of a main action from `prev` to `cur`; true when it
// appended a real change.
bool addAction(ActionList& list, uint32_t bit, const AniFrameData& cur, const AniFrameData& prev, float spf,
               float extra = 0);
// One key frame of one channel of a sub-action window.
void addAction2(ActionList& list, uint32_t bit, const AniFrameData& frame, float duration, bool tween);

void playSubAni(CCAniNode* node, ActionList& list, const char* subName, int firstFrame, int frameCount,
                int playMode);
void playEffect(CCAniNode* node, ActionList& list, const char* nodeName, int firstFrame, int frameCount,
                int playMode);
// Runs delay → node->playDone() on the node, speed-wrapped; the wrapper is
// recorded in `speedList` when given.
void playDone(engine::Array* speedList, CCAniNode* node, float delay);

// Runs the sequence on the part inside a Speed wrapper of `factor`, recorded
// in `speedList`.
void runSpeedWrapped(engine::Node* part, engine::FiniteTimeAction* sequence, float factor, engine::Array* speedList);
// The same with one copy per sprite below the part (the colour channel).
void runColorOnSpritesBelow(engine::Node* part, engine::FiniteTimeAction* sequence, float factor,
                            engine::Array* speedList);
// The packed form of both: the move … skew channels of the program as one
// track on the part, or (`colour`) the colour channel as one track per
// sprite below it, all in the node's runner. A null program runs nothing.
void runTrack(CCAniNode* node, engine::Node* part, AniTrackProgram* program, float factor, engine::Array* speedList,
              bool colour);

// Stops every recorded wrapper still running (the colour copies on the
// sprites below a part among them), so that a new play replaces all of the
// previous one.
void stopRecordedActions(engine::Array* wrappers);

void hideAllNodes(CCAniNode* node);
void hideAllSubNodes(CCAniNode* node, const char* subName);
void stopAllSubNodes(CCAniNode* node, const char* subName);
void hideSubNodeByFrameInfo(const char* name, engine::Node* part, const std::vector<AniFrameData>& frames,
                            int firstFrame, ActionList& list);

}  // namespace an

bool processAniNodeActions(an::CCAniNode* node, const char* actionName, bool cacheOnly);
bool processAniNodeActionsCached(an::CCAniNode* node, const char* actionName);
bool processSubAniNodeActions(an::CCAniNode* node, const char* subName, int firstFrame, int frameCount,
                              int playMode);
bool processSubAniNodeActionsCached(an::CCAniNode* node, const char* subName, int firstFrame, int frameCount);
