#include "engine/actions/Speed.h"

namespace engine {

Speed* Speed::create(Action* action, float rate) {
    if (!action) return nullptr;
    auto* speed = new Speed(action, rate);
    speed->autorelease();
    return speed;
}

// The action must not be null; create returns early for that case.
Speed::Speed(Action* action, float rate) : inner_(action), rate_(rate) {
    inner_->retain();
}

Speed::~Speed() { inner_->release(); }

Speed* Speed::clone() const { return autoreleased(new Speed(inner_->clone(), rate_)); }

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void Speed::stop() {
    inner_->stop();
    Action::stop();
}

// At rate 2, a dt of 0.1 arrives as 0.2.
void Speed::step(float dt) { inner_->step(dt * rate_); }

bool Speed::isDone() const { return inner_->isDone(); }

}  // namespace engine
