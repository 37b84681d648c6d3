/*
 * Plays a frame effect as a list of entries, each with a delay, a mode, a first frame and a frame
 * count. InitWithPath() has to succeed before play() does anything. Delays run as actions on the
 * node itself, segments of frames as actions on its one child sprite. _play() turns an entry into
 * a segment, and the segment's end calls AnimationEnded(), which plays the frames still owed,
 * moves to the next entry or hides the node. Segment actions are kept in two slots and reused when
 * the same frames come round again.
 */
#include "ani/CComEffNode.h"

#include <functional>
#include <utility>

#include "ani/AniRecords.h"
#include "ani/CAniNodeCacheManager.h"
#include "ani/CCAniNode.h"
#include "ani/CCAniSprite.h"
#include "ani/ComEffectParserJson.h"
#include "shared/NodeHelpers.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/actions/Speed.h"
#include "engine/platform/FileUtils.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace an {

namespace {
constexpr unsigned kGL_ONE = 1;
constexpr unsigned kGL_SRC_ALPHA = 0x0302;
constexpr unsigned kGL_ONE_MINUS_DST_COLOR = 0x0307;

std::string plistOf(const std::string& folder) { return folder + "/eff.plist"; }

// At normal speed the action is returned bare, which saves a wrapper. _play() therefore keeps the
// inner segment's pointer apart from the action it runs.
engine::Action* speedWrapped(engine::FiniteTimeAction* action, float speed) {
    if (speed == 1.0f) return action;
    return engine::Speed::create(action, speed);
}

// One segment: the animation, then the end call, in one action. It plays
// the frames as the engine's Animate does, each for its share of the time,
// and shows its first frame as it starts: a segment started from the end
// of the one before (a wrap-around, the next entry without a delay) shows
// on that same tick, so no tick between two segments draws the empty start
// frame and every frame shows for one full period. At its last step it
// shows the last frame, gives the sprite back the frame it had at the start
// (the animation's restore option), stops and calls `ended` with itself.
// Started over in place from that call (restartInPlace, then
// startWithTarget) it keeps the frame it holds in place of taking a new
// copy of the one just given back.
class SegmentAnimate final : public engine::IntervalAction {
public:
    using Ended = std::function<void(engine::Action*)>;
    static SegmentAnimate* create(engine::Animation* animation, Ended ended) {
        auto* action = new SegmentAnimate(animation, std::move(ended));
        action->autorelease();
        return action;
    }
    SegmentAnimate* clone() const override { return create(animation_.get(), ended_); }

    // Holds for the next start only: startWithTarget() clears the flag again.
    void restartInPlace() { keepOriginal_ = true; }

    void startWithTarget(engine::Node* target) override {
        // The base start comes first, since update(0) at the end does nothing while target_ is
        // unset.
        engine::IntervalAction::startWithTarget(target);
        // In place the target is the sprite of the step that just ended.
        if (!keepOriginal_ || target != spriteNode_) {
            spriteNode_ = target;
            // A target that is no sprite leaves this null, and update() then shows nothing while
            // the action still runs its time.
            sprite_ = dynamic_cast<engine::Sprite*>(target);
            original_ = engine::RefPtr<engine::SpriteFrame>(
                sprite_ && animation_->getRestoreOriginalFrame() ? sprite_->getSpriteFrame() : nullptr);
        }
        keepOriginal_ = false;
        nextFrame_ = 0;
        executedLoops_ = 0;
        update(0);
    }

    void stop() override {
        if (target_ && sprite_ && original_) sprite_->setSpriteFrame(original_.get());
        engine::IntervalAction::stop();
    }

    void update(float t) override {
        const auto& frames = animation_->getFrames();
        if (!sprite_ || !target_ || frames.empty()) return;
        if (t >= 1.0f) {
            // The last step shows the last frame, whatever the rounding.
            sprite_->setSpriteFrame(frames.back().spriteFrame.get());
            nextFrame_ = frames.size();
            return;
        }
        // Stretches 0 to 1 over all loops. With 2 loops, t = 0.75 becomes 1.5: loop 1, position
        // 0.5, and the frame index starts again from 0.
        t *= float(loops_);
        const unsigned loop = unsigned(t);
        if (loop > executedLoops_) {
            nextFrame_ = 0;
            executedLoops_ = loop;
        }
        t -= float(loop);
        // A long tick can pass several frames; they are set in turn and the last one stays. With
        // four equal frames, starting at 0, 0.25, 0.5 and 0.75, position 0.5 ends on the third.
        for (size_t i = nextFrame_; i < frames.size() && splitTimes_[i] <= t; ++i) {
            sprite_->setSpriteFrame(frames[i].spriteFrame.get());
            nextFrame_ = i + 1;
        }
    }

    void step(float dt) override {
        engine::IntervalAction::step(dt);
        if (!isDone() || !target_) return;
        // The stop has to come before the end call. That call may start the next segment on the
        // same sprite, which takes the sprite's current frame as its original; stopping afterwards
        // would also overwrite the new segment's first frame.
        stop();
        ended_(this);
    }

private:
    // A loop count of 0 is taken as 1, here and in loops_, so the duration and the loop arithmetic
    // in update() agree.
    SegmentAnimate(engine::Animation* animation, Ended ended)
        : engine::IntervalAction(animation->getDuration() * float(animation->getLoops() ? animation->getLoops() : 1)),
          animation_(animation),
          loops_(animation->getLoops() ? animation->getLoops() : 1),
          ended_(std::move(ended)) {
        const float total = animation->getTotalDelayUnits();
        float accumulated = 0;
        for (const engine::AnimationFrame& frame : animation->getFrames()) {
            // Frames with delays of 1, 1 and 2 units start at 0, 0.25 and 0.5. A total of 0 puts
            // each start at 0 and avoids the division.
            splitTimes_.push_back(total > 0 ? accumulated / total : 0);
            accumulated += frame.delayUnits;
        }
    }

    engine::RefPtr<engine::Animation> animation_;
    std::vector<float> splitTimes_;  // start of each frame, 0 … 1 of one loop
    const unsigned loops_;
    Ended ended_;
    // Used only to compare targets on a restart, never dereferenced.
    engine::Node* spriteNode_ = nullptr;  // the target of the last start
    engine::Sprite* sprite_ = nullptr;
    engine::RefPtr<engine::SpriteFrame> original_;
    bool keepOriginal_ = false;
    size_t nextFrame_ = 0;
    unsigned executedLoops_ = 0;
};
}  // namespace

CComEffNode* CComEffNode::create() {
    auto* node = new CComEffNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

CComEffNode::~CComEffNode() {
    // The segments' end calls hold a raw pointer to this node, so the sprite's actions are stopped
    // before the node goes.
    stop();
    // Only a completed InitWithPath() has registered the plist, so only then is it taken back.
    if (initialised) {
        CAniNodeCacheManager::remove(plistOf(effectPath));
        ComEffectParserJson::release(effectPath);
    }
}

void CComEffNode::InitWithPath(const std::string& folder, engine::Node* /*layer*/, engine::Node* parent,
                               const AniNodeData& nodeData) {
    // A second call changes nothing, so the registrations are made once and match the single
    // removal in the destructor.
    if (initialised || !parent) return;
    tagComEffData* data = ComEffectParserJson::Parser(folder);
    if (!data) return;
    frameNames = data->imgs;
    totalFrames = data->fr;
    fps = data->fps;
    frameDelay = 1.0f / static_cast<float>(fps);
    effectName = nodeData.img ? nodeData.img : "";
    blendName = data->blend;
    // The parent is expected to be a layer directly under the animation node. Under another kind
    // of grandparent the owner's name is left as it was.
    if (auto* owner = dynamic_cast<CCAniNode*>(parent->getParent()))
        ownerName = owner->getAniData() ? owner->getAniData()->Name() : "";

    setPosition(nodeData.x, nodeData.y);
    setAnchorPoint(engine::Vec2(nodeData.anchorX, nodeData.anchorY));
    setRotation(nodeData.rotation);
    setRotationX(nodeData.rotationX);
    setRotationY(nodeData.rotationY);
    parent->addChild(this, nodeData.zOrder);

    effectSprite = createMySprite();
    // The sprite shares its parent's scheduler and action manager, so the segments run on the
    // parent's clock.
    effectSprite->setScheduler(parent->getScheduler());
    effectSprite->setActionManager(parent->getActionManager());
    effectSprite->scheduleUpdateWithPriority(0);
    addChild(effectSprite.get());
    effectSprite->setAnchorPoint(engine::Vec2(nodeData.effectAnchorX, nodeData.effectAnchorY));
    effectSprite->setPosition(nodeData.effectX, nodeData.effectY);
    effectSprite->setContentSize(engine::Size(nodeData.effectWidth, nodeData.effectHeight));
    // A scale of 0 or less counts as not given and leaves the sprite's scale alone.
    if (data->mX > 0) effectSprite->setScaleX(effectSprite->getScaleX() * data->mX);
    if (data->mY > 0) effectSprite->setScaleY(effectSprite->getScaleY() * data->mY);
    if (blendName == "add") effectSprite->setBlendFunc({kGL_SRC_ALPHA, kGL_ONE});
    else if (blendName == "overlay") effectSprite->setBlendFunc({kGL_ONE_MINUS_DST_COLOR, kGL_ONE});
    if (!data->vert_file.empty() && !data->frag_file.empty() &&
        engine::FileUtils::instance().isFileExist(data->vert_file))
        varn::SetShaderProgramByVertFragFile(effectSprite.get(), data->vert_file, data->frag_file);

    effectPath = folder;
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(plistOf(folder));
    CAniNodeCacheManager::add(plistOf(folder));
    // Set last, because play() and _play() take it to mean that the sprite exists and the frames
    // are in the cache.
    initialised = true;
}

void CComEffNode::play(const EffInfoList& list, float speedFactor) {
    if (list.empty() || !initialised) return;
    playList = list;
    playIndex = 0;
    // A factor of 0 or less falls back to normal speed.
    playSpeed = speedFactor <= 0 ? 1.0f : speedFactor;
    // The first entry goes through the delay action even when its delay is 0, so its segment
    // starts from the action's callback and not inside play().
    runDelayedEntry(playList[0].delay);
}

void CComEffNode::runDelayedEntry(float delay) {
    auto* sequence = engine::Sequence::create(
        {engine::DelayTime::create(delay), engine::CallFunc::create([this] { playCallback(); })});
    // The speed applies to the waiting time as well: a delay of 1 second at factor 2 lasts half a
    // second.
    runAction(speedWrapped(sequence, playSpeed));
}

void CComEffNode::playCallback() {
    if (playIndex < 0 || static_cast<size_t>(playIndex) >= playList.size()) return;
    const tagEffInfo entry = playList[static_cast<size_t>(playIndex)];
    setVisible(entry.visible);
    _play(entry.playMode, entry.firstFrame, entry.frameCount);
}

void CComEffNode::_play(int mode, int start, int count) {
    if (!initialised) return;
    if (start >= totalFrames) {
        AnimationEnded();
        return;
    }
    segmentCount = count;
    segmentStart = start;
    segmentMode = mode;
    // 64-bit sums: counts come from animation files.
    long long end;
    // Mode 1 shows one frame, mode 4 runs to the last frame whatever the count, and other modes
    // play count frames. With 10 frames, start 8 and count 5, the end is 13 and is cut to 10;
    // AnimationEnded() then plays the missing 3 from frame 0.
    if (mode == 1) end = static_cast<long long>(start) + 1;
    else if (mode == 4) end = totalFrames;
    else end = static_cast<long long>(start) + count;
    if (mode != 4 && end > totalFrames) end = totalFrames;
    segmentEnd = static_cast<int>(end);
    // The end is never below the start here, so with a count of 0 AnimationEnded() finds nothing
    // owed and moves on to the next entry.
    if (count == 0) {
        AnimationEnded();
        return;
    }

    const auto sameSegment = [&](const SegmentAction& slot) {
        // The speed is compared too, because it is fixed in the wrapper when the action is made.
        return slot.action && slot.first == start && slot.end == segmentEnd && slot.speed == playSpeed;
    };
    // Called from the end of a segment's action, which is still in the
    // sprite's list: the same frames again start it over in place (the list
    // steps it from the next frame on, as it would a new one).
    for (int i = 0; i < 2 && endingSegment; ++i) {
        SegmentAction& ending = segmentActions[i];
        if (ending.segment != endingSegment || !sameSegment(ending)) continue;
        segmentSlot = i;
        endingSegment = nullptr;
        // The flag goes on the inner segment and has to be set before the start, which reaches the
        // segment through the speed wrapper if there is one.
        static_cast<SegmentAnimate*>(ending.segment)->restartInPlace();
        ending.action->startWithTarget(effectSprite.get());
        return;
    }
    // Taking the other slot keeps the ending action referenced while its own step is still
    // running. It also lets two segments that alternate reuse their actions.
    segmentSlot ^= 1;
    SegmentAction& slot = segmentActions[segmentSlot];
    // An action that has not finished may still be in the sprite's list, so only a finished one is
    // run again.
    if (sameSegment(slot) && slot.action->isDone()) {
        effectSprite->runAction(slot.action.get());
        return;
    }
    const std::string plist = plistOf(effectPath);
    // The name counts frames from 1 and includes the last: folder "fx/fire" with start 2 and end 5
    // gives "fx/fire/eff.plist_3_5".
    const std::string name = plist + "_" + std::to_string(start + 1) + "_" + std::to_string(segmentEnd);
    engine::AnimationCache& animations = engine::AnimationCache::instance();
    engine::Animation* animation = animations.getAnimation(name);
    if (!animation) {
        engine::SpriteFrameCache& frames = engine::SpriteFrameCache::instance();
        std::vector<engine::SpriteFrame*> list;
        // Frame names past the end of the list are missing, like unknown names.
        const long long last = std::min<long long>(segmentEnd, static_cast<long long>(frameNames.size()));
        for (long long i = start < 0 ? 0 : start; i < last; ++i)
            if (engine::SpriteFrame* frame = frames.getSpriteFrameByName(frameNames[static_cast<size_t>(i)]))
                list.push_back(frame);
        animation = engine::Animation::createWithSpriteFrames(list, frameDelay);
        animation->setRestoreOriginalFrame(true);
        animations.addAnimation(animation, name);
        CAniNodeCacheManager::add(plist, name);
    }
    // Also set on an animation found in the cache, and before the segment is created, because the
    // segment reads its duration in the constructor.
    animation->setDelayPerUnit(frameDelay);
    animation->setRestoreOriginalFrame(true);
    auto* segment = SegmentAnimate::create(animation, [this](engine::Action* self) {
        // Marks the segment as ending just for this call, so that _play() restarts an action in
        // place only from within that action's last step.
        endingSegment = self;
        AnimationEnded();
        endingSegment = nullptr;
    });
    slot.first = start;
    slot.end = segmentEnd;
    slot.speed = playSpeed;
    slot.action = speedWrapped(segment, playSpeed);
    slot.segment = segment;
    effectSprite->runAction(slot.action.get());
}

void CComEffNode::AnimationEnded() {
    // The frames asked for less the frames shown. In mode 4 with 10 frames, start 2 and count 20,
    // the first pass shows 8 and leaves 12, the next leaves 2, and the last again runs to the end,
    // giving -8 and finishing the entry.
    const long long rest =
        static_cast<long long>(segmentStart) - segmentEnd + static_cast<long long>(segmentCount);
    if (rest > 0) {
        _play(segmentMode, 0, static_cast<int>(rest));
        return;
    }
    if (playList.empty() || static_cast<size_t>(playIndex) + 1 >= playList.size()) {
        setVisible(false);
        stop();
        return;
    }
    ++playIndex;
    const tagEffInfo& entry = playList[static_cast<size_t>(playIndex)];
    if (entry.delay > 0) {
        runDelayedEntry(entry.delay);
        return;
    }
    // Without a delay the next segment starts inside this call, on the tick that ended the one
    // before.
    _play(entry.playMode, entry.firstFrame, entry.frameCount);
}

void CComEffNode::visit(engine::Renderer& renderer, const engine::AffineTransform& parentWorld) {
    const std::vector<engine::Node*>& children = getChildren();
    // With the effect sprite as the only child, it is drawn directly under the combined transform.
    // Once other children are added, or when the node is hidden, the base class does the work.
    if (!isVisible() || children.size() != 1 || children[0] != effectSprite.get() || !effectSprite) {
        ComEffPart::visit(renderer, parentWorld);
        return;
    }
    effectSprite->visit(renderer, parentWorld.after(nodeToParentTransform()));
}

void CComEffNode::stop() {
    if (effectSprite) effectSprite->stopAllActions();
}

void CComEffNode::pause() {
    // Delays run on this node and segments on the sprite, so both targets have to be paused, and
    // resume() has to wake both.
    if (engine::ActionManager* manager = getActionManager()) manager->pauseTarget(this);
    if (effectSprite && effectSprite->getActionManager()) effectSprite->getActionManager()->pauseTarget(effectSprite.get());
}

void CComEffNode::resume() {
    if (engine::ActionManager* manager = getActionManager()) manager->resumeTarget(this);
    if (effectSprite && effectSprite->getActionManager())
        effectSprite->getActionManager()->resumeTarget(effectSprite.get());
}

ComEffPart* makeComEffNodePart(const std::string& folder, engine::Node* layer1, engine::Node* layer3,
                               const AniNodeData& data) {
    CComEffNode* node = CComEffNode::create();
    if (!node) return nullptr;
    // The third layer becomes the parent. If initialisation stops early the node is still
    // returned, but without a parent, and play() on it does nothing.
    node->InitWithPath(folder, layer1, layer3, data);
    return node;
}

}  // namespace an
