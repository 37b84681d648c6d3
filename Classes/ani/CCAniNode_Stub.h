#pragma once
// The animation node's state record: its data, counters, part collections,
// speeds and script handlers. Made with the node and replaced on Reload;
// destroying it releases its three handlers.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ani/AniData.h"
#include "ani/AniPartTable.h"
#include "engine/base/Ref.h"
#include "engine/base/Values.h"

namespace engine {
class Node;
class SpriteBatchNode;
class SpriteFrameCache;
}  // namespace engine

namespace an {

class CCAniNode;

class CCAniNode_Stub {
public:
    explicit CCAniNode_Stub(int effectNodeHandler = 0);
    ~CCAniNode_Stub();
    CCAniNode_Stub(const CCAniNode_Stub&) = delete;
    CCAniNode_Stub& operator=(const CCAniNode_Stub&) = delete;

    // Copies name and fps from the data and makes the collections; false
    // without data.
    bool init();
    // Whether init succeeded (the collections exist).
    bool ready() const { return sprites.get() != nullptr; }
    // Builds the parts of `nodes` (depth 0 is the top level) under `parent`.
    void initSprites(CCAniNode* owner, const std::vector<AniNodeData>& nodes, engine::Node* parent,
                     const char* texturePath, engine::SpriteFrameCache& frames, int depth);

    // Replaces a handler (the previous one is released).
    void setDoneHandler(int handler);
    void setEffectHandler(int handler);

    engine::Array* subNodes(const std::string& name);
    engine::Array* subAniSpeedActions(const std::string& name);

    AniData* data = nullptr;  // one manager reference, given back by the node
    std::string dataKey;
    std::string name;
    int32_t fps = 24;
    float baseSpeed = 1.0f;
    float speed = 1.0f;
    AniPartTable parts;  // by name
    engine::RefPtr<engine::Array> sprites;
    engine::RefPtr<engine::Array> currNodes;
    engine::RefPtr<engine::Array> effNodes;
    engine::RefPtr<engine::Array> speedActions;
    std::map<std::string, engine::RefPtr<engine::Array>> subNodeLists;
    std::map<std::string, engine::RefPtr<engine::Array>> subSpeedLists;
    bool paused = false;
    int doneHandler = 0;
    int effectHandler = 0;
    int effectNodeHandler = 0;
    bool flipped = false;
    int32_t memory = 0, aniMemory = 0, effMemory = 0;  // reported, never maintained
    int32_t nodeNum = 0;
    int32_t spriteNum = 0;
    int32_t effNum = 0;
    uint8_t spritesSeen = 0;

private:
    void addPart(CCAniNode* owner, engine::Node* part, const AniNodeData& node, engine::Node* parent);
};

}  // namespace an
