#pragma once
// A combined effect: the image sequence of an effect folder ("eff.json" +
// "eff.plist") shown on one inner sprite, playing a list of frame ranges
// one after another with delays, wrap-around and a speed factor. Version
// 1.1/1.2 animations use it for their effect parts.
//
// Play modes of a segment (start, count) on an effect of N frames:
//   1  shows frame `start` for one frame period; the rest of `count`
//      wraps to frame 0 and goes on one frame at a time
//   4  plays `start` … N−1; what is left of `count` wraps and plays from 0
//   other  plays `start` … start+count−1 (capped at N); the rest wraps
// At the end of its list the node hides itself.
#include <string>
#include <vector>

#include "ani/ComEffPart.h"
#include "ani/tagEffInfo.h"
#include "engine/actions/Action.h"
#include "engine/base/Ref.h"

namespace an {

class CCAniSprite;
struct AniNodeData;

class CComEffNode : public ComEffPart {
public:
    // Autoreleased; null when the node does not initialise.
    static CComEffNode* create();

    // Loads the description of `folder` and places the node under `parent`
    // from the node data. A missing or malformed description leaves the
    // node uninitialised: it shows nothing and ignores play.
    void InitWithPath(const std::string& folder, engine::Node* layer, engine::Node* parent,
                      const AniNodeData& nodeData);

    void play(const EffInfoList& list, float speedFactor) override;
    void stop() override;
    void pause() override;
    void resume() override;
    std::string getPath() const override { return effectPath; }

    // The segment machinery.
    void _play(int mode, int start, int count);
    void AnimationEnded();
    void playCallback();

    void onExit() override { ComEffPart::onExit(); }

    // --- state, as tests and tools read it -------------------------------------
    bool isInitialised() const { return initialised; }
    CCAniSprite* getEffectSprite() const { return effectSprite; }
    int getTotalFrames() const { return totalFrames; }
    int getFps() const { return fps; }
    float getFrameDelay() const { return frameDelay; }
    int getSegmentStart() const { return segmentStart; }
    int getSegmentEnd() const { return segmentEnd; }
    int getPlayIndex() const { return playIndex; }
    float getPlaySpeed() const { return playSpeed; }
    const std::string& getBlendName() const { return blendName; }
    const std::string& getOwnerName() const { return ownerName; }
    const std::string& getEffectName() const { return effectName; }

protected:
    CComEffNode() = default;
    ~CComEffNode() override;

private:
    // Runs `delay` seconds then playCallback on this node (speed-wrapped).
    void runDelayedEntry(float delay);

    float frameDelay = 0;
    std::vector<std::string> frameNames;
    std::string effectPath;
    CCAniSprite* effectSprite = nullptr;  // child of this node
    int segmentCount = 0;
    int segmentEnd = 0;
    int segmentStart = 0;
    int totalFrames = 0;
    int fps = 0;
    int segmentMode = 0;
    EffInfoList playList;
    int playIndex = 0;
    bool initialised = false;
    std::string effectName;
    std::string ownerName;
    float playSpeed = 1.0f;
    std::string blendName;

    // The actions of the last two segments, run again when a segment of the
    // same frames and speed follows a finished one (wrap-arounds and loops
    // then build nothing). Two, because a segment starts from the end of the
    // one before, whose action is still running then.
    struct SegmentAction {
        int first = -1, end = -1;
        float speed = 0;
        engine::RefPtr<engine::Action> action;
    };
    SegmentAction segmentActions[2];
    int segmentSlot = 0;
};

// The factory animation nodes call for their effect parts: a combined
// effect node of the folder, placed under layer3. A folder without a valid
// description still gives a node (uninitialised, outside the tree), so the
// part keeps its name and shows nothing.
ComEffPart* makeComEffNodePart(const std::string& folder, engine::Node* layer1, engine::Node* layer3,
                               const AniNodeData& data);

}  // namespace an
