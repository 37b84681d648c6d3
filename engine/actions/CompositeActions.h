#pragma once
// Actions made of actions: Sequence (one after another), Spawn (all at
// once), Repeat (n times), RepeatForever.
//
// Time is passed on exactly: a sequence stepped past the end of a child
// finishes that child at its end values (update(1)) and hands the rest of
// the step to the next child; instant children fire exactly once even when
// a step jumps over them. A callback child that stops or restarts the
// composite ends the composite's step at once; one that steps it again
// (directly or through its manager) changes nothing.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Ref.h"

namespace engine {

class Sequence : public IntervalAction {
public:
    // Null entries are skipped. An empty sequence is done after one step.
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    explicit Sequence(const std::vector<FiniteTimeAction*>& actions);
    ~Sequence() override;

    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

    size_t actionCount() const { return count_; }
    FiniteTimeAction* actionAt(size_t i) const { return children_[i].action; }

private:
    friend class ActionManager;  // steps a looping sequence's common frame itself
    struct Child {
        FiniteTimeAction* action;  // retained
        float begin, end;          // within the sequence
        float invDuration;         // 1 / (end - begin), 0 for instant children
    };
    void advanceTo(float time, bool finished);

    // The step state first, then the children: up to kInlineChildren inside
    // the object (most sequences are short), so that a step reads one
    // object instead of the sequence and a separate array.
    static constexpr size_t kInlineChildren = 4;
    uint32_t count_ = 0;
    uint32_t current_ = 0;
    bool currentStarted_ = false;
    bool advancing_ = false;  // in advanceTo (a callback child may step us again)
    const Child* running_ = nullptr;  // the started child, null between children
    Child* children_ = inlineChildren_;  // inlineChildren_ or a heap array
    Child inlineChildren_[kInlineChildren];
};

class Spawn : public IntervalAction {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    explicit Spawn(const std::vector<FiniteTimeAction*>& actions);
    ~Spawn() override;

    Spawn* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

private:
    void advanceTo(float time, bool finished);

    std::vector<FiniteTimeAction*> actions_;  // retained
    std::vector<bool> finished_;
    bool advancing_ = false;
};

class Repeat : public IntervalAction {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    Repeat(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;

    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;
    FiniteTimeAction* getInnerAction() const { return inner_; }
    unsigned getTimes() const { return times_; }

private:
    void advanceTo(float time, bool finished);

    FiniteTimeAction* inner_;  // retained
    unsigned times_;
    unsigned completed_ = 0;
    bool advancing_ = false;
};

class RepeatForever : public Action {
public:
    static RepeatForever* create(IntervalAction* action);
    explicit RepeatForever(IntervalAction* action);
    ~RepeatForever() override;

    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    IntervalAction* getInnerAction() const { return inner_; }

private:
    friend class ActionManager;
    void startNextLoop(unsigned run);

    IntervalAction* inner_;  // retained
    // Exactly a Sequence (not a class derived from it): stepped by a direct,
    // inlined call.
    const bool innerIsSequence_;
};

// The steps of a repeated sequence are inline: the action manager calls a
// RepeatForever's step directly, and every frame of every looping node
// runs this path.

inline void Sequence::step(float dt) {
    if (advancing_) return;  // stepped again by a callback child
    started_ = true;
    const float time = elapsed_ += dt;
    // The common frame: still inside the running child.
    if (const Child* child = running_) {
        if (time < child->end) {
            child->action->update(std::min(1.0f, std::max(0.0f, (time - child->begin) * child->invDuration)));
            return;
        }
    }
    advanceTo(time, time >= duration_);
}

inline void RepeatForever::step(float dt) {
    const unsigned run = runId();
    if (innerIsSequence_) static_cast<Sequence*>(inner_)->Sequence::step(dt);
    else inner_->step(dt);
    // The interval action's own end test, read without a virtual call.
    if (inner_->getElapsed() < inner_->getDuration()) return;
    startNextLoop(run);
}

}  // namespace engine
