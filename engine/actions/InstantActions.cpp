/*
 * Performs node visibility changes and function calls as actions that do their work in update and
 * ignore the progress passed in. CallFunc holds one of three function forms, chosen by the create
 * overload, and execute calls the one that is set.
 */
#include "engine/actions/InstantActions.h"

#include "engine/base/KeepAlive.h"
#include "engine/scene/Node.h"

namespace engine {

Show* Show::create() { return autoreleased(new Show()); }
Show* Show::clone() const { return create(); }
void Show::update(float) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return autoreleased(new Hide()); }
Hide* Hide::clone() const { return create(); }
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

CallFunc* CallFunc::create(Plain function) {
    auto* action = new CallFunc();
    action->plain_ = std::move(function);
    action->autorelease();
    return action;
}

CallFunc* CallFunc::create(WithNode function, Node* target) {
    auto* action = new CallFunc();
    action->withNode_ = std::move(function);
    action->callTarget_ = target;
    action->autorelease();
    return action;
}

CallFunc* CallFunc::create(WithNodeAndData function, Ref* data, Node* target) {
    auto* action = new CallFunc();
    action->withData_ = std::move(function);
    action->data_ = data;
    // This reference belongs to the action and is given back in its destructor.
    if (data) data->retain();
    action->callTarget_ = target;
    action->autorelease();
    return action;
}

CallFunc::~CallFunc() {
    if (data_) data_->release();
}

CallFunc* CallFunc::clone() const {
    auto* copy = new CallFunc();
    copy->plain_ = plain_;
    copy->withNode_ = withNode_;
    copy->withData_ = withData_;
    copy->data_ = data_;
    // The copy needs its own reference, since both destructors release the data. An explicit call
    // target is shared, so a copy run on another node still passes the original one.
    if (data_) data_->retain();
    copy->callTarget_ = callTarget_;
    copy->autorelease();
    return copy;
}

void CallFunc::update(float) { execute(); }

void CallFunc::execute() {
    // An explicit target wins over the node running the action.
    Node* node = callTarget_ ? callTarget_ : target_;
    // The function may drop the action, its node and its data.
    KeepAlive self(this), target(node), data(data_);
    // The function object is a member of this action, so self also keeps it alive during its own
    // call. If the function given was empty, nothing is called.
    if (plain_) plain_();
    else if (withNode_) withNode_(node);
    else if (withData_) withData_(node, data_);
}

}  // namespace engine
