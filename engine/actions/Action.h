#pragma once
// Base classes of the timed actions run on nodes by an ActionManager.
//
//   Action            step(dt) / isDone() / stop(); tags; clone()
//   FiniteTimeAction  a duration; update(t) with t = progress 0 … 1
//   IntervalAction    advances by elapsed time: elapsed += dt, t = elapsed /
//                     duration clamped to 1, done once elapsed >= duration.
//                     A 1 s action stepped with 0.5 + 0.5 ends exactly at
//                     its end values.
//   InstantAction     does its work in update(1) on its first step.
//
// An action runs on one target at a time and holds a reference to it from
// startWithTarget until stop (or its own end), so that an action stepped by
// hand never writes to a node that is gone. Running a finished action again
// (as cached sequences are) starts it afresh from startWithTarget.
// create() functions return autoreleased actions; clone() returns an
// autoreleased copy that has not started.
#include <cstddef>

#include "engine/base/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // Actions live in the ActionArena (the general heap in sanitizer builds,
    // which then see every use after free and every leak of an action).
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    virtual Action* clone() const = 0;

    // Binds the action to its target and resets its progress.
    virtual void startWithTarget(Node* target);
    // Called when the action finishes or is removed; leaves the target (and
    // lets go of it).
    virtual void stop();
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    // Applies progress t (0 … 1).
    virtual void update(float t) {}
    virtual bool isDone() const = 0;

    Node* getTarget() const { return target_; }
    // The node the action was started on, until it stops.
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTarget(Node* target) { target_ = target; }

    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    ~Action() override;
    // Incremented by every start: composite actions compare it after calling
    // into children, to notice that a callback stopped or restarted them.
    unsigned runId() const { return runId_; }

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;  // retained while started
    int tag_ = kInvalidTag;

private:
    unsigned runId_ = 0;
};

class FiniteTimeAction : public Action {
public:
    FiniteTimeAction* clone() const override = 0;
    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration; }

protected:
    explicit FiniteTimeAction(float duration) : duration_(duration < 0 ? 0 : duration) {}
    float duration_;
};

class IntervalAction : public FiniteTimeAction {
public:
    IntervalAction* clone() const override = 0;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return started_ && elapsed_ >= duration_; }
    float getElapsed() const { return elapsed_; }

protected:
    explicit IntervalAction(float duration) : FiniteTimeAction(duration) {}
    float progress() const { return duration_ > 0 && elapsed_ < duration_ ? elapsed_ / duration_ : 1.0f; }
    float elapsed_ = 0;
    bool started_ = false;  // true once the first step ran (an action of 0 s is done only then)
};

class InstantAction : public FiniteTimeAction {
public:
    InstantAction* clone() const override = 0;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }

protected:
    InstantAction() : FiniteTimeAction(0) {}
    bool done_ = false;
};

}  // namespace engine
