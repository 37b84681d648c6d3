#pragma once
// Runs an action at a rate (2 = twice as fast). The rate may change while
// the action runs; the change applies from the next step.
#include "engine/actions/Action.h"

namespace engine {

class Speed : public Action {
public:
    static Speed* create(Action* action, float rate);
    Speed(Action* action, float rate);
    ~Speed() override;

    Speed* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;

    float getSpeed() const { return rate_; }
    void setSpeed(float rate) { rate_ = rate; }
    Action* getInnerAction() const { return inner_; }

private:
    Action* inner_;  // retained
    float rate_;
};

}  // namespace engine
