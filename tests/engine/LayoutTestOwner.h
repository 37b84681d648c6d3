#pragma once
// An owner for layout reads that records what it receives: its members by
// name, and a call "NAME@TAG" (the sender's tag) for each callback whose
// name starts with "on"; other names resolve to nothing.
#include <map>
#include <string>
#include <vector>

#include "engine/layout/LayoutReader.h"
#include "engine/scene/Node.h"

namespace varn_test {

class RecordingOwner : public engine::LayoutMemberAssigner, public engine::LayoutSelectorResolver {
public:
    bool onAssignMember(engine::Ref*, const std::string& name, engine::Node* node) override {
        members[name] = node;
        return true;
    }
    engine::LayoutCallback onResolveCallback(engine::Ref*, const std::string& name) override {
        if (name.rfind("on", 0) != 0) return {};
        return [this, name](engine::Node* sender) {
            calls.push_back(name + "@" + std::to_string(sender ? sender->getTag() : -1));
        };
    }
    std::map<std::string, engine::Node*> members;
    std::vector<std::string> calls;
};

}  // namespace varn_test
