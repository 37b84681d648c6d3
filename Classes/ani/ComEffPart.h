#pragma once
// What an animation node needs of a combined-effect part (the parts of
// version 1.1/1.2 animations): play an effect list, stop, pause, resume and
// name its folder. The combined-effect node (CComEffNode) implements it and
// is the default factory; with the factory set to null effect-mode parts are
// not built.
#include <functional>
#include <string>

#include "ani/AniRecords.h"
#include "ani/tagEffInfo.h"
#include "engine/scene/Node.h"

namespace an {

class ComEffPart : public engine::Node {
public:
    virtual void play(const EffInfoList& list, float speed) = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // The effect's folder, as reported by getAllEffectsPath.
    virtual std::string getPath() const = 0;
};

// Makes an (autoreleased) part for one top-level node from its effect
// folder, drawing into the owner's two layers; null leaves the part out.
using ComEffPartFactory = std::function<ComEffPart*(const std::string& folder, engine::Node* layer1,
                                                    engine::Node* layer3, const AniNodeData& data)>;
void setComEffPartFactory(ComEffPartFactory factory);
const ComEffPartFactory& comEffPartFactory();

}  // namespace an
