#pragma once
// Actions that act at once: visibility switches and function calls.
#include <functional>

#include "engine/actions/Action.h"

namespace engine {

class Show : public InstantAction {
public:
    static Show* create();
    Show* clone() const override;
    void update(float t) override;
};

class Hide : public InstantAction {
public:
    static Hide* create();
    Hide* clone() const override;
    void update(float t) override;
};

// Calls a function when reached. Three forms: no argument; the target node
// (the node running the action, or the explicit target given at creation);
// the target node and a data object (retained by the action).
class CallFunc : public InstantAction {
public:
    using Plain = std::function<void()>;
    using WithNode = std::function<void(Node*)>;
    using WithNodeAndData = std::function<void(Node*, Ref*)>;

    static CallFunc* create(Plain function);
    static CallFunc* create(WithNode function, Node* target = nullptr);
    static CallFunc* create(WithNodeAndData function, Ref* data, Node* target = nullptr);
    ~CallFunc() override;

    CallFunc* clone() const override;
    void update(float t) override;
    // Runs the function (the step of a sequence lands here).
    virtual void execute();

    Ref* getData() const { return data_; }
    Node* getCallTarget() const { return callTarget_; }

protected:
    CallFunc() = default;

private:
    Plain plain_;
    WithNode withNode_;
    WithNodeAndData withData_;
    Ref* data_ = nullptr;          // retained
    Node* callTarget_ = nullptr;   // not retained (the caller keeps it alive)
};

}  // namespace engine
