/*
 * Gives actions their storage and their basic life cycle. A start retains the target and resets
 * progress, each step feeds a progress value to update, and stop or the destructor releases the
 * target.
 */
#include "engine/actions/Action.h"

#include <new>

#include "engine/actions/ActionArena.h"
#include "engine/scene/Node.h"

#if defined(__SANITIZE_ADDRESS__)
#define VARN_ACTION_ARENA 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARN_ACTION_ARENA 0
#endif
#endif
#ifndef VARN_ACTION_ARENA
#define VARN_ACTION_ARENA 1
#endif

namespace engine {

void* Action::operator new(size_t size) {
#if VARN_ACTION_ARENA
    return ActionArena::shared().allocate(size);
#else
    return ::operator new(size);
#endif
}

void Action::operator delete(void* block, size_t size) {
#if VARN_ACTION_ARENA
    ActionArena::shared().deallocate(block, size);
#else
    (void)size;
    ::operator delete(block);
#endif
}

Action::~Action() {
    if (originalTarget_) originalTarget_->release();
}

void Action::startWithTarget(Node* target) {
    // Retained before the old target is released: on a restart with the same node, the count could
    // otherwise reach zero in between.
    if (target) target->retain();
    Node* previous = originalTarget_;
    target_ = target;
    originalTarget_ = target;
    ++runId_;
    if (previous) previous->release();
}

void Action::stop() {
    target_ = nullptr;
    if (Node* held = originalTarget_) {
        // Cleared first, since the release may destroy the node and lead back into stop, which
        // must not release twice.
        originalTarget_ = nullptr;
        held->release();
    }
}

void IntervalAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    started_ = false;
}

void IntervalAction::step(float dt) {
    started_ = true;
    elapsed_ += dt;
    update(progress());
}

void InstantAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void InstantAction::step(float dt) {
    // Set before update, so that a restart made from inside it is not overwritten.
    done_ = true;
    update(1);
}

}  // namespace engine
