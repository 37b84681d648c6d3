#pragma once
// An instant action that calls a script handler with the action's target
// followed by the elements of a stored argument array. The action owns its
// handler; a copy gets a handler of its own for the same function.
#include "engine/actions/InstantActions.h"
#include "engine/base/TypeInfo.h"

namespace engine {
class Array;
}

namespace varn {

class CCCallFuncNDD : public engine::CallFunc, public engine::TypeInfo {
public:
    // Autoreleased; takes the handler (0: none) and retains the arguments
    // (may be null).
    static CCCallFuncNDD* create(int handler, engine::Array* arguments);

    CCCallFuncNDD* clone() const override;
    void execute() override;
    // The hash of the engine call-function action's type name.
    unsigned int getClassTypeInfo() override;

    int getHandler() const { return handler; }
    engine::Array* getArguments() const { return arguments; }

protected:
    CCCallFuncNDD() = default;
    ~CCCallFuncNDD() override;

private:
    engine::Array* arguments = nullptr;  // retained
    int handler = 0;
};

}  // namespace varn
