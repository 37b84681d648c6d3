#include "engine/actions/ActionManager.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "engine/actions/Action.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/KeepAlive.h"
#include "engine/base/Log.h"
#include "engine/profiler/Profiler.h"
#include "engine/scene/Node.h"

namespace engine {

void ActionManager::ActionList::push_back(Action* action) {
    if (size_ < kInline) inline_[size_] = action;
    else overflow_.push_back(action);
    ++size_;
}

bool ActionManager::ActionList::contains(const Action* action) const {
    for (size_t i = 0; i < size_; ++i) {
        if ((*this)[i] == action) return true;
    }
    return false;
}

void ActionManager::ActionList::removeNulls() {
    size_t kept = 0;
    for (size_t i = 0; i < size_; ++i) {
        Action* action = (*this)[i];
        if (action) (*this)[kept++] = action;
    }
    for (size_t i = kept; i < kInline && i < size_; ++i) inline_[i] = nullptr;
    size_ = static_cast<uint32_t>(kept);
    overflow_.resize(kept > kInline ? kept - kInline : 0);  // keeps the capacity
}

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Element* ActionManager::find(Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Element* element = find(target);
    if (!element) {
        if (freeElements_.empty()) {
            pool_.emplace_back();
            element = &pool_.back();
        } else {
            element = freeElements_.back();
            freeElements_.pop_back();
        }
        element->target = target;
        element->index = static_cast<uint32_t>(elements_.size());
        element->paused = paused;
        element->dirty = false;
        target->retain();
        elements_.push_back(element);
        targets_.push_back(target);
        loops_.emplace_back();
        byTarget_.emplace(target, element);
    } else if (element->actions.contains(action)) {
        VARN_ASSERT(false, "action already running on this target");
        return;
    } else {
        dropLoop(*element);
    }
    action->retain();
    element->actions.push_back(action);
    action->startWithTarget(target);
}

// Stops and drops one action. During a pass the slot is only cleared and the
// action kept alive until the pass ends (it may be the one in its step).
void ActionManager::removeAt(Element& element, size_t index) {
    Action* action = element.actions[index];
    if (!action) return;
    element.actions[index] = nullptr;
    if (index == 0) dropLoop(element);
    action->stop();
    element.dirty = true;
    needsCompact_ = true;
    graveyard_.push_back(action);
    if (!updating_) settle(element);
}

// Outside a pass: drops the cleared slots of one element at once. An element
// left empty lets go of its target now and leaves the list at the next
// compaction (so that stopping many targets stays linear).
void ActionManager::settle(Element& element) {
    auto& actions = element.actions;
    actions.removeNulls();
    element.dirty = false;
    std::vector<Ref*> drop;
    drop.swap(graveyard_);
    if (actions.empty() && element.target) {
        byTarget_.erase(element.target);
        drop.push_back(element.target);
        element.target = nullptr;
    }
    releaseDropped(drop);
}

// Releases after every table is consistent again: a release may destroy a
// node whose destructor calls back into this manager.
void ActionManager::releaseDropped(std::vector<Ref*>& drop) {
    for (Ref* object : drop) object->release();
    drop.clear();
    // Keep the larger buffer for the next pass (no allocation in steady state).
    if (graveyard_.empty() && graveyard_.capacity() < drop.capacity()) graveyard_.swap(drop);
}

void ActionManager::compact() {
    needsCompact_ = false;
    std::vector<Ref*> drop;
    drop.swap(graveyard_);
    size_t kept = 0;
    for (size_t i = 0; i < elements_.size(); ++i) {
        Element* element = elements_[i];
        if (element->dirty) {
            element->actions.removeNulls();
            element->dirty = false;
        }
        if (element->actions.empty()) {
            if (element->target) {
                byTarget_.erase(element->target);
                drop.push_back(element->target);
                element->target = nullptr;
            }
            freeElements_.push_back(element);
        } else {
            targets_[kept] = element->target;
            loops_[kept] = loops_[i];
            element->index = static_cast<uint32_t>(kept);
            elements_[kept++] = element;
        }
    }
    elements_.resize(kept);
    targets_.resize(kept);
    loops_.resize(kept);
    releaseDropped(drop);
}

void ActionManager::removeAllActions() {
    for (size_t i = 0; i < elements_.size(); ++i) {
        Element* element = elements_[i];
        for (size_t j = 0; j < element->actions.size(); ++j) {
            Action* action = element->actions[j];
            if (!action) continue;
            element->actions[j] = nullptr;
            action->stop();
            graveyard_.push_back(action);
        }
        dropLoop(*element);
        element->dirty = true;
    }
    needsCompact_ = true;
    if (!updating_) compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (size_t j = 0; j < element->actions.size(); ++j) {
        Action* action = element->actions[j];
        if (!action) continue;
        element->actions[j] = nullptr;
        action->stop();
        graveyard_.push_back(action);
    }
    dropLoop(*element);
    element->dirty = true;
    needsCompact_ = true;
    if (!updating_) settle(*element);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Element* element = find(action->getOriginalTarget());
    if (!element) return;
    for (size_t j = 0; j < element->actions.size(); ++j) {
        if (element->actions[j] == action) {
            removeAt(*element, j);
            return;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (size_t j = 0; j < element->actions.size(); ++j) {
        Action* action = element->actions[j];
        if (action && action->getTag() == tag) {
            removeAt(*element, j);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    bool removed = false;
    for (size_t j = 0; j < element->actions.size(); ++j) {
        Action* action = element->actions[j];
        if (action && action->getTag() == tag) {
            element->actions[j] = nullptr;
            action->stop();
            graveyard_.push_back(action);
            removed = true;
        }
    }
    if (!removed) return;
    dropLoop(*element);
    element->dirty = true;
    needsCompact_ = true;
    if (!updating_) settle(*element);
}

Action* ActionManager::getActionByTag(int tag, Node* target) const {
    Element* element = find(target);
    if (!element) return nullptr;
    for (size_t j = 0; j < element->actions.size(); ++j) {
        Action* action = element->actions[j];
        if (action && action->getTag() == tag) return action;
    }
    return nullptr;
}

size_t ActionManager::numberOfRunningActionsInTarget(Node* target) const {
    Element* element = find(target);
    if (!element) return 0;
    size_t count = 0;
    for (size_t j = 0; j < element->actions.size(); ++j) count += element->actions[j] != nullptr;
    return count;
}

size_t ActionManager::targetCount() const { return byTarget_.size(); }

void ActionManager::pauseTarget(Node* target) {
    if (Element* element = find(target)) {
        element->paused = true;
        dropLoop(*element);
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(Node* target) const {
    Element* element = find(target);
    return element && element->paused;
}

std::vector<Node*> ActionManager::pauseAllRunningActions() {
    std::vector<Node*> paused;
    for (Element* element : elements_) {
        if (!element->paused) {
            element->paused = true;
            dropLoop(*element);
            paused.push_back(element->target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const std::vector<Node*>& targets) {
    for (Node* target : targets) resumeTarget(target);
}

namespace {
constexpr size_t kPrefetchAhead = 8;
// Actions are built leaves first (a sequence's children exist before the
// sequence, the sequence before the repeat around it), and the ActionArena
// places blocks allocated one after another side by side: the lines just
// before a target's first action mostly hold the rest of its tree. Fetching
// them whole costs a handful of prefetches and no dependent load; where the
// guess is wrong only some bandwidth is lost.
constexpr size_t kTreeAhead = kPrefetchAhead / 2;
constexpr uintptr_t kTreeLines = 8;
// Below this many targets their actions and nodes stay in the caches from
// one frame to the next and prefetching only costs instructions.
constexpr size_t kPrefetchFrom = 256;
}  // namespace

void ActionManager::update(float dt) {
    // A pass inside a pass (a callback that updates its own manager) would
    // step the actions that are in their step now.
    if (updating_) {
        if (!toldNestedUpdate_) log("ActionManager: an update from inside its own update is ignored");
        toldNestedUpdate_ = true;
        return;
    }
    // A callback may release this manager (its clock removed): the pass
    // finishes on a retained self.
    KeepAlive self(this);
    profiler::Scope scope("actions");
    // Elements and actions added during the pass lie beyond the counts taken
    // here and first run on the next pass.
    updating_ = true;
    const size_t elementCount = elements_.size();
    if (elementCount >= kPrefetchFrom) pass<true>(dt, elementCount);
    else pass<false>(dt, elementCount);
    updating_ = false;
    if (needsCompact_) compact();
}

namespace {
enum LoopKind : uint8_t { kOther, kMove, kScale, kRotateBy, kRotateTo, kNoUpdate };

LoopKind kindOf(const FiniteTimeAction* action) {
    // Exact classes only (a derived class may override update).
    const std::type_info* type = &typeid(*action);
    if (type == &typeid(MoveBy) || type == &typeid(MoveTo)) return kMove;
    if (type == &typeid(ScaleTo) || type == &typeid(ScaleBy)) return kScale;
    if (type == &typeid(RotateBy)) return kRotateBy;
    if (type == &typeid(RotateTo)) return kRotateTo;
    if (type == &typeid(DelayTime)) return kNoUpdate;
    return kOther;
}
}  // namespace

// After the first slot's action took its own step: caches the frame of a
// RepeatForever around exactly a Sequence that is inside a child.
void ActionManager::cacheLoop(Element& element, Action* first) {
    dropLoop(element);
    // The step may have removed the action or paused its target.
    if (element.paused || element.actions.empty() || element.actions[0] != first) return;
    if (&typeid(*first) != &typeid(RepeatForever)) return;
    auto* repeat = static_cast<RepeatForever*>(first);
    if (!repeat->innerIsSequence_) return;
    auto* sequence = static_cast<Sequence*>(repeat->inner_);
    const Sequence::Child* child = sequence->running_;
    if (!child || !sequence->started_) return;
    Loop& loop = loops_[element.index];
    loop.more = element.actions.size() > 1;
    loop.sequence = sequence;
    loop.child = child;
    loop.leaf = child->action;
    loop.begin = child->begin;
    loop.end = child->end;
    loop.invDuration = child->invDuration;
    loop.kind = kindOf(child->action);
}

// The child's update(t), by a direct call for the common kinds.
inline void ActionManager::stepLoop(const Loop& loop, float t) {
    FiniteTimeAction* leaf = loop.leaf;
    switch (loop.kind) {
        case kMove: static_cast<MoveBy*>(leaf)->MoveBy::update(t); break;
        case kScale: static_cast<ScaleTo*>(leaf)->ScaleTo::update(t); break;
        case kRotateBy: static_cast<RotateBy*>(leaf)->RotateBy::update(t); break;
        case kRotateTo: static_cast<RotateTo*>(leaf)->RotateTo::update(t); break;
        case kNoUpdate: break;
        default: leaf->update(t); break;
    }
}

template <bool kPrefetch>
void ActionManager::pass(float dt, size_t elementCount) {
    for (size_t i = 0; i < elementCount; ++i) {
        if (kPrefetch) {
            // The node an action writes is found only at the end of a chain
            // of pointers (element, action, child, leaf, target): ask for the
            // element and the node a few targets ahead, and for the actions
            // once the element has arrived (a cached loop names the two
            // objects its frame reads).
            if (i + kPrefetchAhead < elementCount) {
                if (!loops_[i + kPrefetchAhead].sequence) __builtin_prefetch(elements_[i + kPrefetchAhead]);
                __builtin_prefetch(targets_[i + kPrefetchAhead], 1);
            }
            if (i + kTreeAhead < elementCount) {
                const Loop& ahead = loops_[i + kTreeAhead];
                if (ahead.sequence) {
                    __builtin_prefetch(ahead.sequence, 1);
                    __builtin_prefetch(ahead.leaf);
                } else if (!elements_[i + kTreeAhead]->actions.empty()) {
                    const uintptr_t root = reinterpret_cast<uintptr_t>(elements_[i + kTreeAhead]->actions[0]);
                    for (uintptr_t line = 0; line <= kTreeLines; ++line)
                        __builtin_prefetch(reinterpret_cast<const void*>(root - 64 * line));
                }
            }
        }
        size_t j = 0;
        // The common frame of a looping sequence: its running child goes on.
        // The same arithmetic as Sequence::step, without the chain of calls.
        // (A copy: a child's update may add targets, which grows loops_.)
        const Loop loop = loops_[i];
        if (Sequence* sequence = loop.sequence) {
            if (sequence->running_ == loop.child) {
                const float time = sequence->elapsed_ + dt;
                // Not at the child's end, nor at the loop's (its duration may
                // have been shortened meanwhile).
                if (time < loop.end && time < sequence->duration_) {
                    sequence->elapsed_ = time;
                    stepLoop(loop, std::min(1.0f, std::max(0.0f, (time - loop.begin) * loop.invDuration)));
                    if (!loop.more) continue;
                    j = 1;
                }
            }
        }
        Element* element = elements_[i];
        if (element->paused) continue;
        const size_t actionCount = element->actions.size();
        for (; j < actionCount && !element->paused; ++j) {
            Action* action = element->actions[j];
            if (!action) continue;
            // Most running actions loop forever: step one exactly of that
            // class without the virtual calls (it is never done).
            if (&typeid(*action) == &typeid(RepeatForever)) {
                static_cast<RepeatForever*>(action)->RepeatForever::step(dt);
                if (j == 0) cacheLoop(*element, action);
                continue;
            }
            action->step(dt);
            // The step may have removed the action (or all of the target's).
            if (element->actions[j] == action && action->isDone()) removeAt(*element, j);
        }
    }
}

}  // namespace engine
