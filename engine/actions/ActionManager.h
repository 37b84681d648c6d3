#pragma once
// Runs actions on their targets. One manager serves many nodes; the
// director's manager is an update target of the director's scheduler at
// the system priority, so actions advance before any other update.
//
// While actions run, the manager retains each target that has actions and
// each action. Actions may stop themselves, stop other actions (or all of
// their target's) or run new actions from inside their step: removed
// actions are released after the pass, and actions added during a pass are
// first stepped on the next one. A callback may release the manager itself:
// the pass ends on a retained self. The update pass allocates nothing once the
// manager's tables have grown to their working size.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Action;
class FiniteTimeAction;
class Node;
class Sequence;

class ActionManager : public Ref {
public:
    // A new manager with one reference owned by the caller (not autoreleased).
    static ActionManager* create() { return new ActionManager(); }

    // Starts `action` on `target` (the manager takes a reference).
    void addAction(Action* action, Node* target, bool paused);

    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    // The first action of the target with the tag.
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);

    Action* getActionByTag(int tag, Node* target) const;
    size_t numberOfRunningActionsInTarget(Node* target) const;
    size_t targetCount() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(Node* target) const;
    // Pauses every target that has actions; returns them for resumeTargets.
    std::vector<Node*> pauseAllRunningActions();
    void resumeTargets(const std::vector<Node*>& targets);

    // One pass over every running action; ignored when asked for from
    // inside a pass of the same manager.
    void update(float dt);
    bool isUpdating() const { return updating_; }

protected:
    ActionManager() = default;
    ~ActionManager() override;

private:
    // The actions of one target: the first few inline (most targets run one
    // to three), the rest in a vector. A null slot was removed during a pass.
    class ActionList {
    public:
        size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        Action*& operator[](size_t i) { return i < kInline ? inline_[i] : overflow_[i - kInline]; }
        Action* operator[](size_t i) const { return i < kInline ? inline_[i] : overflow_[i - kInline]; }
        void push_back(Action* action);
        bool contains(const Action* action) const;
        void removeNulls();

    private:
        static constexpr size_t kInline = 3;
        Action* inline_[kInline] = {};
        uint32_t size_ = 0;
        std::vector<Action*> overflow_;
    };

    // The common frame of a RepeatForever around a Sequence in a target's
    // first slot, stepped by the pass itself: the sequence, its running
    // child with that child's time window, and how to apply the child
    // (a direct call for the common interval actions). Valid while the
    // sequence's running child is still `child`; a change of the target's
    // actions or a pause drops it. Frames that end a child go through the
    // actions' own step, which caches the next child.
    struct Loop {
        Sequence* sequence = nullptr;  // null: nothing cached
        const void* child = nullptr;   // the Sequence's running child record
        FiniteTimeAction* leaf = nullptr;
        float begin = 0, end = 0, invDuration = 0;
        uint8_t kind = 0;
        bool more = false;  // the target has further actions after this one
    };

    struct Element {
        Node* target = nullptr;  // retained
        ActionList actions;      // retained
        uint32_t index = 0;      // in elements_ (and loops_)
        bool paused = false;
        bool dirty = false;  // holds null slots to compact
    };

    Element* find(Node* target) const;
    void dropLoop(const Element& element) { loops_[element.index] = Loop(); }
    void cacheLoop(Element& element, Action* first);
    static void stepLoop(const Loop& loop, float t);
    template <bool kPrefetch>
    void pass(float dt, size_t elementCount);
    void removeAt(Element& element, size_t index);
    void settle(Element& element);
    void compact();
    void releaseDropped(std::vector<Ref*>& drop);

    std::deque<Element> pool_;        // stable storage, allocated in blocks
    std::vector<Element*> elements_;  // in order of first action
    // elements_[i]->target, read by the pass to prefetch nodes ahead without
    // a load from the element (a hint only: it may name a released target
    // until the next compaction and is never dereferenced).
    std::vector<Node*> targets_;
    // loops_[i] is the cached loop of elements_[i]: the pass reads it in
    // order, without a load from the element.
    std::vector<Loop> loops_;
    std::unordered_map<Node*, Element*> byTarget_;
    std::vector<Element*> freeElements_;  // recycled
    std::vector<Ref*> graveyard_;  // released after the pass
    bool updating_ = false;
    bool needsCompact_ = false;
    bool toldNestedUpdate_ = false;
};

}  // namespace engine
