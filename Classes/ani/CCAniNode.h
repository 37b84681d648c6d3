#pragma once
// The scene node that shows an animation ("actor"): it holds the animation
// data of its folder, loads the atlas, builds one part per node of the node
// tree and plays actions by name through the frame-to-action builder,
// reporting action ends and effect requests to script handlers. It also
// carries the per-node speed, pause, flip and stop controls.
//
// Layout of the children: layer1 (tag 1, z 1) below the sprites, the sprite
// batch (tag 2, z 2, one draw for every sprite part), layer3 (tag 3, z 3)
// above. Nested animations of version 1.1/1.2 data carry the tag 999.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ani/CCAniActionCache.h"
#include "ani/CCAniNode_Stub.h"
#include "engine/base/Values.h"
#include "engine/scene/Node.h"

namespace engine {
class SpriteBatchNode;
}

namespace an {

class AniActorRunner;
class AniTrackAction;

class CCAniNode : public engine::Node {
public:
    static constexpr int kVer11Tag = 999;

    // An empty node (no data), autoreleased.
    static CCAniNode* create();
    // Autoreleased, or null when the folder does not initialise. An empty
    // xaniFolder means resFolder. The node owns effectNodeHandler.
    static CCAniNode* create(const std::string& resFolder, const std::string& xaniFolder, int effectNodeHandler,
                             bool actionCacheValid, bool preprocess, int eqpIndex, int wpnIndex);
    static CCAniNode* create(const std::string& folder, int effectNodeHandler, bool actionCacheValid,
                             bool preprocess, int eqpIndex, int wpnIndex) {
        return create(folder, folder, effectNodeHandler, actionCacheValid, preprocess, eqpIndex, wpnIndex);
    }

    bool initWithResFolder(const std::string& resFolder, const std::string& xaniFolder);
    bool initWithResFolderVer11(const std::string& folder);
    bool initSprites(bool effectMode);
    bool loadTexture();
    void createBaseNode();
    // The atlas image named by a sprite-frame plist ("metadata" →
    // "textureFileName", relative to the plist), else the plist path with its
    // extension replaced by ".png" (".png" appended when it has none).
    static std::string parsePlistTextureFileName(const std::string& plist);

    // --- playing -------------------------------------------------------------
    // Takes ownership of both handlers (0: none). False for an unknown action.
    bool play(const std::string& name, int doneHandler, int effectHandler);
    void playSub(engine::Array* args);
    void playEff(engine::Array* args);
    void playDone();
    void stop();
    void stopEffects();
    void clear();
    void pause();
    void resume();
    bool isPaused() const { return stub_ && stub_->paused; }
    void pauseAllSubNodes();
    void resumeAllSubNodes();
    bool isVer11() const { return effectMode_; }
    void SwitchSkillEffect(bool on) { skillEffectsOff_ = !on; }
    bool isSkillEffectOff() const { return skillEffectsOff_; }
    bool Reload(int effectNodeHandler, int eqpIndex, int wpnIndex);
    // True while the node builds its parts, which calls the effect-node
    // handler: a Reload from that handler would free the parts being built.
    bool isLoading() const { return loading_; }
    void preProcAllActionCache();
    bool isActionExisted(const std::string& name) const;
    std::vector<std::string> getAllEffectsPath() const;

    // --- speed, flip, scale ----------------------------------------------
    void setSpeed(float speed);
    void setBaseSpeed(float baseSpeed);
    // speed × base speed
    float speed() const { return stub_ ? stub_->speed * stub_->baseSpeed : 1.0f; }
    void setPlayingSubAniSpeed(float factor);
    void flipX(bool flipped);
    void setScale(float scale) override;
    using engine::Node::setScale;

    // --- engine hooks ------------------------------------------------------
    void onEnter() override { engine::Node::onEnter(); }
    void onExit() override { engine::Node::onExit(); }
    void setScheduler(engine::Scheduler* scheduler) override;
    void setActionManager(engine::ActionManager* manager) override;

    // --- state -----------------------------------------------------------------
    const char* name() const { return stub_ ? stub_->name.c_str() : ""; }
    int fps() const { return stub_ ? stub_->fps : 0; }
    float spf() const { return fps() > 0 ? 1.0f / static_cast<float>(fps()) : 0.0f; }
    int memory() const { return stub_ ? stub_->memory : 0; }
    int aniMemory() const { return stub_ ? stub_->aniMemory : 0; }
    int effMemory() const { return stub_ ? stub_->effMemory : 0; }
    int nodeNum() const { return stub_ ? stub_->nodeNum : 0; }
    int spriteNum() const { return stub_ ? stub_->spriteNum : 0; }
    int effNum() const { return stub_ ? stub_->effNum : 0; }
    std::string actionName() const { return ""; }
    // The parts by name as a dictionary (made on the first call: playing
    // looks parts up in a compact table until then).
    engine::Dictionary* nodes() const { return stub_ && stub_->ready() ? stub_->parts.dictionary() : nullptr; }
    // The part of that name, null when none.
    engine::Node* part(std::string_view name) const { return stub_ ? stub_->parts.find(name) : nullptr; }
    // Whether the node holds animation data and its parts.
    bool hasParts() const { return stub_ && stub_->data && stub_->ready(); }
    engine::Array* sprites() const { return stub_ ? stub_->sprites.get() : nullptr; }
    engine::Array* currNodes() const { return stub_ ? stub_->currNodes.get() : nullptr; }
    engine::Array* effNodes() const { return stub_ ? stub_->effNodes.get() : nullptr; }
    engine::Array* speedActions() const { return stub_ ? stub_->speedActions.get() : nullptr; }
    engine::Array* subNodes(const std::string& name) { return stub_ ? stub_->subNodes(name) : nullptr; }
    engine::Array* subAniSpeedActions(const std::string& name) {
        return stub_ ? stub_->subAniSpeedActions(name) : nullptr;
    }
    const AniData* getAniData() const { return stub_ ? stub_->data : nullptr; }
    CCAniNode_Stub* stub() const { return stub_.get(); }
    CCAniActionCache& actionCache() { return cache_; }
    void setActionCacheValid(bool valid) { cache_.setValid(valid); }
    // Whether actions play from packed track records (the default) or as the
    // engine's generic timed actions; both show the same at every frame.
    // Changing it empties the action cache.
    bool packedPlayback() const { return packed_; }
    void setPackedPlayback(bool packed);
    // What new nodes start with.
    static void setDefaultPackedPlayback(bool packed);

    // The game's effect quality level (1 = effects off), asked on each effect
    // frame. The host passes its platform services' level in at start-up;
    // without a source the level is the default, 3.
    static constexpr int kDefaultEffectQualityLevel = 3;
    static void setEffectQualityLevelSource(std::function<int()> source);
    static int effectQualityLevel();
    bool isActionCacheValid() const { return cache_.isValid(); }
    // Packed tracks run through the node's runner, one action-manager entry
    // for all of them. stopPart stops everything a part runs, in the manager
    // and in the runner.
    void runTrack(AniTrackAction* track, engine::Node* part);
    // Room in the runner for a play of `parts` parts and its end call-back.
    void reserveTracks(size_t parts);
    void stopPart(engine::Node* part);
    AniActorRunner* runner() const { return runner_.get(); }
    // The node's own actions as scripts see them: those in its manager and
    // its tracks in the runner (the end call-back among them).
    size_t ownActionCount() const;
    void pauseOwnActions();
    void resumeOwnActions();
    std::set<std::string>& startedSubActions() { return startedSubs_; }
    bool effectMode() const { return effectMode_; }
    const std::string& plistPath() const { return plistPath_; }
    const std::string& atlasFile() const { return atlasFile_; }
    const char* texturePath() const { return texturePath_; }
    engine::Node* layer1() const { return layer1_; }
    engine::Node* layer3() const { return layer3_; }
    engine::SpriteBatchNode* batchNode() const { return batchNode_; }
    int eqpIndex() const { return eqpIndex_; }
    int wpnIndex() const { return wpnIndex_; }
    const std::string& resFolder() const { return resFolder_; }
    const std::string& xaniFolder() const { return xaniFolder_; }

protected:
    CCAniNode();
    ~CCAniNode() override;

private:
    // Everything the node holds of its current initialisation, given back.
    void teardown();

    engine::Node* layer3_ = nullptr;                 // children: kept alive by the tree
    engine::Node* layer1_ = nullptr;
    engine::SpriteBatchNode* batchNode_ = nullptr;
    const char* texturePath_ = "";                   // pooled
    std::unique_ptr<CCAniNode_Stub> stub_;
    bool effectMode_ = false;
    bool skillEffectsOff_ = false;
    bool loading_ = false;
    std::set<std::string> startedSubs_;
    bool packed_;
    engine::RefPtr<AniActorRunner> runner_;  // made with the first packed track
    CCAniActionCache cache_;
    std::string plistPath_;
    std::string atlasFile_;
    int eqpIndex_ = -1;
    int wpnIndex_ = -1;
    std::string resFolder_;
    std::string xaniFolder_;
};

}  // namespace an
