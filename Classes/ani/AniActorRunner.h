#pragma once
// One action-manager entry for everything an animation node plays in packed
// form: the track actions of its parts, the colour copies on the sprites
// below them and its sub-action windows. A playing actor of 40 parts then
// costs the manager one entry instead of one per part, and its parts step
// in one tight loop.
//
// The order is the manager's own, kept per target: targets step in the
// order they were first given a track, and a target's tracks in the order
// they were added. Tracks added while the runner steps join a target that
// has not been reached yet in this pass (as they would join its manager
// entry), a new target first steps on the next pass. A target stays known
// until the pass that emptied it ends, so that a track stopped and started
// again from a call-back keeps its place. Pausing a target holds its tracks
// from the next one on, like the manager's pause of a target.
//
// The runner itself runs on a child of the node that nothing else uses (the
// node's bottom layer): stopping the node's own actions, pausing the node or
// leaving the scene reach it as they reached every part before.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/actions/Action.h"

namespace engine {
class Node;
}

namespace an {

class AniTrackAction;
class CCAniNode;

class AniActorRunner : public engine::Action {
public:
    // One reference owned by the caller (not autoreleased).
    static AniActorRunner* make(CCAniNode* owner);

    // Starts `track` on `target` (both retained while it runs); the runner
    // enters `host`'s action manager when it is not running yet.
    void add(AniTrackAction* track, engine::Node* target, engine::Node* host);
    // Stops one track; unknown ones are left alone.
    void remove(AniTrackAction* track);
    // Stops every track of the target.
    void removeTarget(engine::Node* target);
    // Stops everything.
    void removeAll();
    void pauseTarget(engine::Node* target);
    void resumeTarget(engine::Node* target);
    bool isTargetPaused(const engine::Node* target) const;
    // Tracks running on the target.
    size_t trackCount(const engine::Node* target) const;
    size_t targetCount() const { return groups_.size(); }
    // Room for `targets` more targets (a play knows how many parts it starts).
    void reserve(size_t targets) { groups_.reserve(groups_.size() + targets); }

    // An empty runner for the same node (autoreleased): tracks are not copied.
    AniActorRunner* clone() const override;
    void startWithTarget(engine::Node* target) override;
    // Leaving the manager (clean-up, the node's layer stopped) stops every track.
    void stop() override;
    void step(float dt) override;
    // Nothing left: compaction after each pass drops what was stopped.
    bool isDone() const override { return groups_.empty(); }

    ~AniActorRunner() override;

private:
    explicit AniActorRunner(CCAniNode* owner) : owner_(owner) {}

    // The tracks of one target: the first inline (a part mostly runs one),
    // the rest in a vector made when needed. A null slot was stopped during
    // a pass. A group is made with its first track and dropped once it has
    // none, so it always has a first slot.
    struct Group {
        engine::Node* target = nullptr;  // retained; null once let go outside a pass
        AniTrackAction* first = nullptr;  // retained
        std::unique_ptr<std::vector<AniTrackAction*>> more;  // retained
        size_t count() const { return 1 + (more ? more->size() : 0); }
        AniTrackAction*& at(size_t i) { return i == 0 ? first : (*more)[i - 1]; }
        AniTrackAction* at(size_t i) const { return i == 0 ? first : (*more)[i - 1]; }
        void push(AniTrackAction* track);
    };

    Group* find(const engine::Node* target);
    bool pausedTarget(const engine::Node* target) const;
    // A target no group holds any more is no longer paused.
    void forgetPause(const engine::Node* target);
    void removeAt(size_t group, size_t slot);
    void settle(size_t group);
    // Drops the stopped slots and the emptied targets (outside a pass).
    void compact();
    void releaseDropped();

    CCAniNode* owner_;  // not retained: the node owns the runner
    std::vector<Group> groups_;
    // The paused targets, apart from the groups: few are ever paused, and a
    // flag in each group would cost a word per part.
    std::vector<const engine::Node*> paused_;
    std::vector<engine::Ref*> graveyard_;  // released once no pass is running
    bool stepping_ = false;
    bool dirty_ = false;
};

}  // namespace an
