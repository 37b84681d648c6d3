/*
 * Combines actions into one that runs them in order, together or repeatedly. Sequence, Spawn and
 * Repeat turn a step or a progress value into a time on their own clock, and advanceTo passes it
 * to the children as progress. A child goes through startWithTarget, update and stop, with
 * update(1) before the stop when it runs to its end. Since update may run a callback, the code
 * compares runId and checks target_ afterwards before it touches its own state again.
 * RepeatForever steps its inner action directly and restarts it with the time left over.
 */
#include "engine/actions/CompositeActions.h"

#include <algorithm>
#include <typeinfo>

namespace engine {

namespace {
// Marks a composite as inside its own advance for the length of a scope. A
// callback child that steps its composite again would otherwise re-enter
// the advance with the child it is running: that step is left out.
class Advancing {
public:
    explicit Advancing(bool& flag) : flag_(flag) { flag_ = true; }
    ~Advancing() { flag_ = false; }
    // A copy's destructor would clear the flag while the first scope is still running.
    Advancing(const Advancing&) = delete;
    Advancing& operator=(const Advancing&) = delete;

private:
    bool& flag_;
};

std::vector<FiniteTimeAction*> cloneAll(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(actions.size());
    for (FiniteTimeAction* action : actions) copies.push_back(action->clone());
    return copies;
}
}  // namespace

// --- Sequence ---------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return autoreleased(new Sequence(actions));
}

// Lays the children end to end on the sequence's clock. Durations 1, 0 and 2 give the windows 0 …
// 1, 1 … 1 and 1 … 3, with invDuration 1, 0 and 0.5. The children are counted first because the
// array has a fixed size, and running_ later points into it.
Sequence::Sequence(const std::vector<FiniteTimeAction*>& actions) : IntervalAction(0) {
    size_t count = 0;
    for (FiniteTimeAction* action : actions) count += action != nullptr;
    if (count > kInlineChildren) children_ = new Child[count];
    float total = 0;
    for (FiniteTimeAction* action : actions) {
        if (!action) continue;
        action->retain();
        const float begin = total;
        total += action->getDuration();
        // Comparing the sums, not the duration, also covers a duration too small to change the
        // float total, which would otherwise divide by zero.
        children_[count_++] = {action, begin, total, total > begin ? 1.0f / (total - begin) : 0.0f};
    }
    duration_ = total;
}

Sequence::~Sequence() {
    for (size_t i = 0; i < count_; ++i) children_[i].action->release();
    if (children_ != inlineChildren_) delete[] children_;
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(count_);
    for (size_t i = 0; i < count_; ++i) copies.push_back(children_[i].action->clone());
    auto* copy = new Sequence(copies);
    copy->autorelease();
    return copy;
}

void Sequence::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // No child is started here. advanceTo starts each one when its turn comes, so it reads the
    // target as the previous child left it.
    current_ = 0;
    currentStarted_ = false;
    running_ = nullptr;
}

void Sequence::stop() {
    if (current_ < count_ && currentStarted_) children_[current_].action->stop();
    currentStarted_ = false;
    // Clearing running_ keeps step from taking its short path into a child that has been stopped.
    running_ = nullptr;
    IntervalAction::stop();
}

// Kept out of line so that step's common path (in the header) stays short.
__attribute__((noinline)) void Sequence::advanceTo(float time, bool finished) {
    if (advancing_) return;
    Advancing advancing(advancing_);
    const unsigned run = runId();
    // Runs until a child is left unfinished or none remain. With the windows 0 … 1, 1 … 1 and 1 …
    // 3, a time of 1.5 finishes the first child, fires the instant second and updates the third
    // with (1.5 - 1) * 0.5 = 0.25.
    while (current_ < count_) {
        const Child& child = children_[current_];
        FiniteTimeAction* action = child.action;
        if (!currentStarted_) {
            action->startWithTarget(target_);
            currentStarted_ = true;
            running_ = &child;
        }
        // The finished flag ends the remaining children even if rounding leaves time just below
        // the last end.
        if (finished || time >= child.end) {
            action->update(1);
            if (run != runId() || !target_) return;  // a callback stopped or restarted us
            action->stop();
            ++current_;
            currentStarted_ = false;
            running_ = nullptr;
            continue;
        }
        // time < end, so the child has a duration.
        action->update(std::min(1.0f, std::max(0.0f, (time - child.begin) * child.invDuration)));
        return;
    }
}

// The way in when an outer composite drives this one: progress is turned back into time, and
// elapsed_ is not touched.
void Sequence::update(float t) { advanceTo(t * duration_, t >= 1); }

// --- Spawn -----------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) { return autoreleased(new Spawn(actions)); }

Spawn::Spawn(const std::vector<FiniteTimeAction*>& actions) : IntervalAction(0) {
    float longest = 0;
    for (FiniteTimeAction* action : actions) {
        if (!action) continue;
        action->retain();
        actions_.push_back(action);
        longest = std::max(longest, action->getDuration());
    }
    duration_ = longest;
    // Marked finished until started, so a stop before the first start leaves the children alone.
    finished_.assign(actions_.size(), true);
}

Spawn::~Spawn() {
    for (FiniteTimeAction* action : actions_) action->release();
}

Spawn* Spawn::clone() const { return autoreleased(new Spawn(cloneAll(actions_))); }

void Spawn::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Unlike a sequence, all children start together, before any of them has been updated.
    for (size_t i = 0; i < actions_.size(); ++i) {
        actions_[i]->startWithTarget(target);
        finished_[i] = false;
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (!finished_[i]) actions_[i]->stop();
        finished_[i] = true;
    }
    IntervalAction::stop();
}

void Spawn::step(float dt) {
    // Tested before elapsed_ changes, so a nested step does not add its time either.
    if (advancing_) return;  // stepped again by a callback child
    started_ = true;
    elapsed_ += dt;
    advanceTo(elapsed_, elapsed_ >= duration_);
}

void Spawn::update(float t) { advanceTo(t * duration_, t >= 1); }

void Spawn::advanceTo(float time, bool finished) {
    if (advancing_) return;
    Advancing advancing(advancing_);
    const unsigned run = runId();
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* action = actions_[i];
        const float d = action->getDuration();
        // A child with no duration ends here for any time from 0 on, which keeps the division
        // below away from zero. With durations 1 and 2 at time 1.5, the first gets update(1) and
        // is stopped, and the second gets 0.75.
        const bool ends = finished || time >= d;
        action->update(ends ? 1.0f : time / d);
        if (run != runId() || !target_) return;
        if (ends) {
            action->stop();
            finished_[i] = true;
        }
    }
}

// --- Repeat ------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) return nullptr;
    auto* repeat = new Repeat(action, times);
    repeat->autorelease();
    return repeat;
}

// The action must not be null, as its duration is read at once; create checks this.
Repeat::Repeat(FiniteTimeAction* action, unsigned times)
    : IntervalAction(action->getDuration() * times), inner_(action), times_(times) {
    inner_->retain();
}

Repeat::~Repeat() { inner_->release(); }

Repeat* Repeat::clone() const { return autoreleased(new Repeat(inner_->clone(), times_)); }

void Repeat::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    completed_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    // Once started, the inner action is running exactly while completed_ < times_. Setting
    // completed_ to times_ below keeps a second stop from reaching it again.
    if (completed_ < times_) inner_->stop();
    completed_ = times_;
    IntervalAction::stop();
}

void Repeat::step(float dt) {
    if (advancing_) return;  // stepped again by a callback child
    started_ = true;
    elapsed_ += dt;
    advanceTo(elapsed_, elapsed_ >= duration_);
}

void Repeat::update(float t) { advanceTo(t * duration_, t >= 1); }

void Repeat::advanceTo(float time, bool finished) {
    if (advancing_) return;
    Advancing advancing(advancing_);
    const unsigned run = runId();
    const float d = inner_->getDuration();
    // Several loops can end in one call. With d = 2, times_ = 3 and time = 5, loops end at 2 and
    // 4, and the third gets (5 - 4) / 2 = 0.5. An inner action without duration runs all its loops
    // in a single call.
    while (completed_ < times_) {
        const float loopStart = d * static_cast<float>(completed_);
        if (finished || time >= loopStart + d) {
            inner_->update(1);
            if (run != runId() || !target_) return;
            inner_->stop();
            ++completed_;
            if (completed_ < times_) inner_->startWithTarget(target_);
            continue;
        }
        float t = d > 0 ? (time - loopStart) / d : 1.0f;
        inner_->update(std::min(1.0f, std::max(0.0f, t)));
        return;
    }
}

// --- RepeatForever -------------------------------------------------------------

RepeatForever* RepeatForever::create(IntervalAction* action) {
    if (!action) return nullptr;
    auto* repeat = new RepeatForever(action);
    repeat->autorelease();
    return repeat;
}

// The action must not be null, because typeid reads its dynamic type. If the comparison is false,
// step uses the virtual call instead.
RepeatForever::RepeatForever(IntervalAction* action)
    : inner_(action), innerIsSequence_(&typeid(*action) == &typeid(Sequence)) {
    inner_->retain();
}

RepeatForever::~RepeatForever() { inner_->release(); }

RepeatForever* RepeatForever::clone() const { return autoreleased(new RepeatForever(inner_->clone())); }

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

// The time past the end of this loop belongs to the next one.
__attribute__((noinline)) void RepeatForever::startNextLoop(unsigned run) {
    if (run != runId() || !target_) return;  // a callback stopped or restarted us
    // Read before the restart below. With a duration of 2 and 2.25 elapsed, the next loop begins
    // with a step of 0.25. There is one restart per call, so an inner action without duration
    // cannot loop endlessly here.
    float over = inner_->getElapsed() - inner_->getDuration();
    inner_->stop();
    inner_->startWithTarget(target_);
    inner_->step(over > 0 ? over : 0);
}

}  // namespace engine
