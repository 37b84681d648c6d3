#include "ani/AniActorRunner.h"

#include <algorithm>

#include "ani/AniTrackProgram.h"
#include "ani/CCAniNode.h"
#include "engine/actions/ActionManager.h"
#include "engine/scene/Node.h"

namespace an {

namespace {
constexpr size_t kAhead = 6;
}  // namespace

void AniActorRunner::Group::push(AniTrackAction* track) {
    if (!more) more = std::make_unique<std::vector<AniTrackAction*>>();
    more->push_back(track);
}

AniActorRunner* AniActorRunner::make(CCAniNode* owner) { return new AniActorRunner(owner); }

AniActorRunner* AniActorRunner::clone() const {
    AniActorRunner* copy = make(owner_);
    copy->autorelease();
    return copy;
}

AniActorRunner::~AniActorRunner() {
    removeAll();
    releaseDropped();
}

AniActorRunner::Group* AniActorRunner::find(const engine::Node* target) {
    if (!target) return nullptr;
    // Newest first: a play adds its tracks target after target.
    for (size_t i = groups_.size(); i-- > 0;) {
        if (groups_[i].target == target) return &groups_[i];
    }
    return nullptr;
}

void AniActorRunner::add(AniTrackAction* track, engine::Node* target, engine::Node* host) {
    if (!track || !target) return;
    if (dirty_ && !stepping_) compact();
    track->retain();
    if (Group* group = find(target)) {
        group->push(track);
    } else {
        groups_.emplace_back();
        groups_.back().target = target;
        groups_.back().first = track;
        target->retain();
    }
    track->runOn(this, target);
    // Not in a manager yet (new, or it left when it ran out of tracks).
    if (!target_ && host) host->runAction(this);
}

void AniActorRunner::removeAt(size_t g, size_t slot) {
    AniTrackAction*& track = groups_[g].at(slot);
    AniTrackAction* stopped = track;
    if (!stopped) return;
    track = nullptr;
    stopped->stop();
    graveyard_.push_back(stopped);
    dirty_ = true;
}

// Outside a pass a target whose tracks are all stopped is let go at once (a
// new track for it starts a new group at the end, as the manager starts a
// new entry); the emptied slots leave the list at the next compaction, so
// that stopping every part of an actor stays linear.
void AniActorRunner::settle(size_t g) {
    if (stepping_) return;
    Group& group = groups_[g];
    bool live = false;
    for (size_t i = 0; i < group.count() && !live; ++i) live = group.at(i) != nullptr;
    if (!live && group.target) {
        forgetPause(group.target);
        graveyard_.push_back(group.target);
        group.target = nullptr;
    }
    releaseDropped();
}

void AniActorRunner::remove(AniTrackAction* track) {
    if (!track) return;
    Group* group = find(track->getTarget());
    if (!group) return;
    const size_t g = static_cast<size_t>(group - groups_.data());
    for (size_t i = 0; i < group->count(); ++i) {
        if (group->at(i) == track) {
            removeAt(g, i);
            settle(g);
            return;
        }
    }
}

void AniActorRunner::removeTarget(engine::Node* target) {
    Group* group = find(target);
    if (!group) return;
    const size_t g = static_cast<size_t>(group - groups_.data());
    for (size_t i = 0; i < groups_[g].count(); ++i) removeAt(g, i);
    settle(g);
}

void AniActorRunner::removeAll() {
    for (size_t g = 0; g < groups_.size(); ++g) {
        for (size_t i = 0; i < groups_[g].count(); ++i) removeAt(g, i);
    }
    if (!stepping_) compact();
}

void AniActorRunner::pauseTarget(engine::Node* target) {
    if (find(target) && !pausedTarget(target)) paused_.push_back(target);
}

void AniActorRunner::resumeTarget(engine::Node* target) { forgetPause(target); }

bool AniActorRunner::isTargetPaused(const engine::Node* target) const { return pausedTarget(target); }

bool AniActorRunner::pausedTarget(const engine::Node* target) const {
    return target && std::find(paused_.begin(), paused_.end(), target) != paused_.end();
}

void AniActorRunner::forgetPause(const engine::Node* target) {
    auto at = std::find(paused_.begin(), paused_.end(), target);
    if (at != paused_.end()) paused_.erase(at);
}

size_t AniActorRunner::trackCount(const engine::Node* target) const {
    size_t count = 0;
    for (const Group& group : groups_) {
        if (group.target != target || !target) continue;
        for (size_t i = 0; i < group.count(); ++i) count += group.at(i) != nullptr;
    }
    return count;
}

void AniActorRunner::compact() {
    dirty_ = false;
    size_t kept = 0;
    for (size_t g = 0; g < groups_.size(); ++g) {
        Group& group = groups_[g];
        size_t live = 0;
        for (size_t i = 0; i < group.count(); ++i) {
            if (AniTrackAction* track = group.at(i)) group.at(live++) = track;
        }
        if (live <= 1) group.more.reset();
        else group.more->resize(live - 1);
        if (live == 0) {
            group.first = nullptr;
            if (group.target) {
                forgetPause(group.target);
                graveyard_.push_back(group.target);
            }
            continue;
        }
        if (kept != g) groups_[kept] = std::move(group);
        ++kept;
    }
    groups_.resize(kept);
    releaseDropped();
}

// After the tables are consistent again: a release may destroy a part whose
// destructor calls back into the node.
void AniActorRunner::releaseDropped() {
    std::vector<engine::Ref*> drop;
    drop.swap(graveyard_);
    for (engine::Ref* object : drop) object->release();
    if (graveyard_.empty()) {
        drop.clear();
        graveyard_.swap(drop);  // keeps the buffer
    }
}

void AniActorRunner::startWithTarget(engine::Node* target) { Action::startWithTarget(target); }

void AniActorRunner::stop() {
    removeAll();
    Action::stop();
}

void AniActorRunner::step(float dt) {
    if (stepping_ || !target_) return;  // a call-back stepped the manager again
    // A call-back may release the node, stop or replay it, or take it out
    // of the scene: both stay alive to the end of the pass, and every slot
    // is read again after each track.
    engine::RefPtr<AniActorRunner> self(this);
    engine::RefPtr<CCAniNode> owner(owner_);
    engine::Node* host = target_;
    engine::RefPtr<engine::Node> keepHost(host);
    stepping_ = true;
    // Groups are only appended while a pass runs (a new target waits for the
    // next one), so the first groupCount stay where they are; the vector may
    // move, so `group` is read again after every call-back.
    const size_t groupCount = groups_.size();
    for (size_t g = 0; g < groupCount; ++g) {
        // A track and the part it writes sit apart in memory: ask for both
        // a few targets ahead.
        if (g + kAhead < groupCount) {
            const Group& ahead = groups_[g + kAhead];
            // The node's geometry may straddle two lines.
            __builtin_prefetch(ahead.target, 1);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead.target) + 56, 1);
            if (ahead.first) ahead.first->prefetch();
        }
        Group* group = &groups_[g];
        if (!paused_.empty() && pausedTarget(group->target)) continue;
        const size_t trackCount = group->count();
        for (size_t i = 0; i < trackCount; ++i) {
            AniTrackAction* track = group->at(i);
            if (!track) continue;
            if (track->stepTrack(dt)) {
                group = &groups_[g];
                if (group->at(i) == track && track->isDone()) removeAt(g, i);
                // The call-back may have taken the node out of the scene or
                // out of this manager: the rest waits for the next pass.
                engine::ActionManager* manager = host->getActionManager();
                if (target_ != host || (manager && manager->isTargetPaused(host))) {
                    g = groupCount;
                    break;
                }
                if (!paused_.empty() && pausedTarget(group->target)) break;
                continue;
            }
            if (track->isDone()) removeAt(g, i);
        }
    }
    stepping_ = false;
    if (dirty_) compact();
}

}  // namespace an
