/*
 * Builds an actor from its folder's animation data and plays its actions by name. Initialisation
 * fetches the data, loads the atlas, adds the two layers and the sprite batch, then fills the stub
 * with parts; data of version 1.1 or 1.2 goes down a separate path that uses effect parts instead
 * of a batch. Playing picks the cached or the building route by asking the action cache, and
 * packed tracks run in a runner beside the engine's action manager, so stopping and pausing must
 * reach both. The stub holds the parts, handlers, speeds and pause flag, and teardown returns all
 * of it before a reload or destruction.
 */
#include "ani/CCAniNode.h"

#include <algorithm>
#include <cstring>

#include "ani/AniActionBuilder.h"
#include "ani/AniActorRunner.h"
#include "ani/CAniNodeCacheManager.h"
#include "ani/ComEffPart.h"
#include "ani/xaniManager.h"
#include "ani/xaniStrings/xaniStrs.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "engine/base/HandlerOwner.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "shared/Singleton.h"
#include "utilities/StringUtil.h"

namespace an {

namespace {

constexpr int kLayer1Tag = 1;
constexpr int kBatchTag = 2;
constexpr int kLayer3Tag = 3;
constexpr size_t kBatchCapacity = 500;  // at most, up front

xaniManager* manager() { return varn::Singleton<xaniManager>::Instance(); }

// Through the manager the part runs on (parts may have their own) and the
// runner of its packed tracks.
void pauseTarget(AniActorRunner* runner, engine::Node* part) {
    if (engine::ActionManager* actions = part->getActionManager()) actions->pauseTarget(part);
    if (runner) runner->pauseTarget(part);
}
void resumeTarget(AniActorRunner* runner, engine::Node* part) {
    if (engine::ActionManager* actions = part->getActionManager()) actions->resumeTarget(part);
    if (runner) runner->resumeTarget(part);
}

// A null array counts as empty. The cast is unchecked, so the array must hold nothing but nodes.
template <class F>
void forEachPart(engine::Array* parts, const F& f) {
    if (!parts) return;
    for (engine::Ref* object : parts->objects()) f(static_cast<engine::Node*>(object));
}

}  // namespace

namespace {
// Read once by each constructor, so a change affects only nodes made afterwards; existing ones
// keep their mode until setPackedPlayback is called on them.
bool gDefaultPacked = true;
}  // namespace

CCAniNode::CCAniNode() : stub_(new CCAniNode_Stub()), packed_(gDefaultPacked) {}

void CCAniNode::setDefaultPackedPlayback(bool packed) { gDefaultPacked = packed; }

// The cache has to go with the mode: a key stored in one form would still send play() down the
// cached route, where the other form is expected.
void CCAniNode::setPackedPlayback(bool packed) {
    if (packed == packed_) return;
    packed_ = packed;
    cache_.Clear();
}

// The runner is emptied apart from teardown(), which also serves Reload() and leaves the runner in
// place for the next initialisation.
CCAniNode::~CCAniNode() {
    teardown();
    if (runner_) runner_->removeAll();
}

// Makes the runner on first use and asks for room on every call, so a later play with more parts
// can enlarge an existing runner. The extra place is for the end call-back: 12 parts reserve 13.
void CCAniNode::reserveTracks(size_t parts) {
    if (!runner_) {
        runner_ = AniActorRunner::make(this);
        runner_->release();  // the RefPtr's reference is the only one
    }
    runner_->reserve(parts + 1);
}

// Does nothing for a null track or part. Without an earlier reserveTracks() the runner is made
// here with room for a single track; with the bottom layer gone, the node itself becomes the host.
void CCAniNode::runTrack(AniTrackAction* track, engine::Node* part) {
    if (!track || !part) return;
    if (!runner_) reserveTracks(0);
    // The bottom layer hosts the runner; looked up, not remembered, since a
    // script may have removed it.
    engine::Node* host = getChildByTag(kLayer1Tag);
    runner_->add(track, part, host ? host : this);
}

size_t CCAniNode::ownActionCount() const {
    return numberOfRunningActions() + (runner_ ? runner_->trackCount(this) : 0);
}

// Touches only what runs on this node, not its parts, and leaves the stub's paused flag alone, so
// isPaused() does not change.
void CCAniNode::pauseOwnActions() {
    pauseSchedulerAndActions();
    if (runner_) runner_->pauseTarget(this);
}

void CCAniNode::resumeOwnActions() {
    resumeSchedulerAndActions();
    if (runner_) runner_->resumeTarget(this);
}

void CCAniNode::stopPart(engine::Node* part) {
    part->stopAllActions();
    if (runner_) runner_->removeTarget(part);
}

CCAniNode* CCAniNode::create() { return engine::autoreleased(new CCAniNode()); }

// The handler, cache validity and indices are set before initialisation because building the parts
// can already call the effect-node handler. On failure the node is deleted directly, as it has not
// been autoreleased yet, and its destructor gives back whatever was acquired so far. Preprocessing
// comes last since it needs the loaded data and a valid cache.
CCAniNode* CCAniNode::create(const std::string& resFolder, const std::string& xaniFolder, int effectNodeHandler,
                             bool actionCacheValid, bool preprocess, int eqpIndex, int wpnIndex) {
    auto* node = new CCAniNode();
    node->stub_->effectNodeHandler = effectNodeHandler;
    node->cache_.setValid(actionCacheValid);
    node->eqpIndex_ = eqpIndex;
    node->wpnIndex_ = wpnIndex;
    if (!node->initWithResFolder(resFolder, xaniFolder.empty() ? resFolder : xaniFolder)) {
        delete node;
        return nullptr;
    }
    if (preprocess) node->preProcAllActionCache();
    node->autorelease();
    return node;
}

// The order matters: stopEffects() and stop() walk the stub's arrays and the started sub-action
// names, so both must run before the names are cleared and the stub is freed. A second call finds
// no stub and an empty plist path and passes over those steps, which lets the destructor run after
// a Reload().
void CCAniNode::teardown() {
    stopEffects();
    stop();
    clear();
    startedSubs_.clear();
    if (!plistPath_.empty()) CAniNodeCacheManager::remove(plistPath_);
    plistPath_.clear();
    if (stub_) {
        if (stub_->speedActions) stub_->speedActions->removeAllObjects();
        // Balances the GetAniData() of the initialisation, under the same key that fetched it.
        if (stub_->data) manager()->ReleaseAniData(stub_->dataKey.c_str());
        stub_->data = nullptr;
    }
    stub_.reset();
    removeAllChildren(true);
    // The children are gone, and createBaseNode() makes a layer only when its pointer is null, so
    // a reload depends on these resets.
    layer1_ = layer3_ = nullptr;
    batchNode_ = nullptr;
}

bool CCAniNode::initWithResFolder(const std::string& resFolder, const std::string& xaniFolder) {
    loading_ = true;
    // Clears the flag on every way out, early failures included. It also covers the hand-over to
    // initWithResFolderVer11().
    struct Loading {
        bool& flag;
        ~Loading() { flag = false; }
    } loading{loading_};
    resFolder_ = resFolder;
    xaniFolder_ = xaniFolder;
    if (resFolder.empty()) return false;
    AniData* data = manager()->GetAniData(xaniFolder.c_str());
    if (!data) return false;
    const std::string version = data->Version();
    if (version == "1.1" || version == "1.2") {
        // The other path fetches the data again under its own standardised key, so the reference
        // taken here is given back first.
        manager()->ReleaseAniData(xaniFolder.c_str());
        return initWithResFolderVer11(resFolder);
    }
    // From here on teardown() releases the data, also when a later step fails.
    stub_->data = data;
    stub_->dataKey = xaniFolder;

    std::string plist = resFolder;
    // back() is valid because an empty folder was turned away above. Both "hero" and "hero/" give
    // "hero/actor.plist".
    if (plist.back() != '/') plist += '/';
    plist += "actor.plist";
    atlasFile_ = parsePlistTextureFileName(plist);
    plistPath_ = plist;
    CAniNodeCacheManager::add(plistPath_);
    texturePath_ = xaniStrs::Get(atlasFile_.c_str());

    // Needs plistPath_ and atlasFile_ set above, and makes the batch that initSprites() hands to
    // the stub.
    if (!loadTexture()) return false;
    createBaseNode();
    if (!stub_->init()) return false;
    return initSprites(false);
}

// Effect mode must be on before loadTexture(), which branches on it. The tag is how a parent's
// playEff(), pause() and stopEffects() recognise this node as a nested animation. No plist path is
// set here, so teardown() has none to unregister.
bool CCAniNode::initWithResFolderVer11(const std::string& folder) {
    effectMode_ = true;
    setTag(kVer11Tag);
    std::string key = folder;
    CStringUtil::standardisePath(key);
    AniData* data = manager()->GetAniData(key.c_str());
    if (!data) return false;
    stub_->data = data;
    stub_->dataKey = key;
    const std::string name = data->Name();
    const std::string prefix = name.substr(0, name.find('/'));
    const std::string version = data->Version();
    std::string effectFolder;
    if (version == "1.1") {
        // The shared folder sits beside the first segment of the data's name: with key
        // "ani/hero/skill" and name "hero/skill" the prefix is "hero" and the result
        // "ani/hero/com/". A prefix that is empty or absent from the key fails the initialisation.
        size_t at = key.find(prefix);
        if (prefix.empty() || at == std::string::npos) return false;
        effectFolder = key.substr(0, at) + prefix + "/com/";
    } else if (version == "1.2") {
        // Here only the key's first segment counts: "ani/hero/skill" gives "ani/com/".
        size_t at = key.find('/');
        if (at == std::string::npos) return false;
        effectFolder = key.substr(0, at) + "/com/";
    } else {
        return false;
    }
    batchNode_ = nullptr;
    texturePath_ = xaniStrs::Get(effectFolder.c_str());
    if (!loadTexture()) return false;
    createBaseNode();
    if (!stub_->init()) return false;
    return initSprites(true);
}

std::string CCAniNode::parsePlistTextureFileName(const std::string& plist) {
    engine::FileUtils& files = engine::FileUtils::instance();
    engine::RefPtr<engine::Dictionary> root = engine::readPlistDictionary(files.fullPathForFilename(plist));
    engine::Dictionary* metadata = root ? root->dictionaryForKey("metadata") : nullptr;
    const std::string texture = metadata ? metadata->stringForKey("textureFileName") : std::string();
    if (!texture.empty()) return engine::FileUtils::fullPathFromRelativeFile(texture, plist);
    const size_t dot = plist.rfind('.');
    const size_t slash = plist.rfind('/');
    // A dot before the last slash belongs to a folder, not to an extension: "a.b/actor" becomes
    // "a.b/actor.png", while "a.b/actor.plist" has its extension replaced.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return plist + ".png";
    return plist.substr(0, dot) + ".png";
}

// In effect mode each top-level node brings its own frame list, so folder "ani/com/" and image
// "fire" load "ani/com/fire/eff.plist", and no batch is made. Otherwise one atlas texture must be
// found, or the initialisation fails.
bool CCAniNode::loadTexture() {
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::instance();
    if (effectMode_) {
        for (const AniNodeData& node : stub_->data->GetNodes())
            frames.addSpriteFramesWithFile(std::string(texturePath_) + (node.img ? node.img : "") + "/eff.plist");
        return true;
    }
    frames.addSpriteFramesWithFile(plistPath_);
    engine::TextureCache& textures = engine::TextureCache::instance();
    engine::Texture2D* texture = textures.textureForKey(atlasFile_);
    // The texture may be cached under its resolved path instead of the name taken from the plist,
    // so both keys are tried.
    if (!texture) texture = textures.textureForKey(engine::FileUtils::instance().fullPathForFilename(atlasFile_));
    if (!texture) return false;
    // Room for every part up front (the quad buffer grows beyond it when
    // needed).
    const int32_t parts = stub_->data->NodeCount();
    // 40 parts reserve 40 quads and 900 reserve 500; a count of zero or less also falls back to
    // 500.
    const size_t capacity = parts > 0 ? std::min(static_cast<size_t>(parts), kBatchCapacity) : kBatchCapacity;
    batchNode_ = engine::SpriteBatchNode::createWithTexture(texture, capacity);
    if (!batchNode_) return false;
    batchNode_->reserveChildren(std::min(stub_->data->GetNodes().size(), kBatchCapacity));  // the top-level sprites
    addChild(batchNode_, kBatchTag, kBatchTag);
    return true;
}

void CCAniNode::createBaseNode() {
    if (!layer3_) {
        layer3_ = engine::Node::create();
        addChild(layer3_, kLayer3Tag, kLayer3Tag);
    }
    if (!layer1_) {
        layer1_ = engine::Node::create();
        addChild(layer1_, kLayer1Tag, kLayer1Tag);
    }
}

// Sprite parts are built by the stub into the batch. Effect parts come from the registered
// factory, which receives both layers; without a factory the node simply has no parts, and that
// still counts as success.
bool CCAniNode::initSprites(bool effectParts) {
    if (!stub_ || !stub_->data) return false;
    if (!effectParts) {
        stub_->initSprites(this, stub_->data->GetNodes(), batchNode_, texturePath_,
                           engine::SpriteFrameCache::instance(), 0);
        stub_->parts.shrink();
        return true;
    }
    const ComEffPartFactory& factory = comEffPartFactory();
    for (const AniNodeData& node : stub_->data->GetNodes()) {
        if (!factory) break;
        ComEffPart* part = factory(std::string(texturePath_) + (node.img ? node.img : ""), layer1_, layer3_, node);
        // A node for which the factory returns nothing is left out of the effect list, the name
        // table and effNum alike.
        if (!part) continue;
        stub_->effNodes->addObject(part);
        stub_->parts.set(node.name, part);
        ++stub_->effNum;
    }
    stub_->parts.shrink();
    return true;
}

// Since play() owns both handlers, a node that is not ready has to release them itself before
// refusing. Otherwise they are stored before the action is processed, so they are in place for
// whatever it triggers.
bool CCAniNode::play(const std::string& name, int doneHandler, int effectHandler) {
    if (!stub_ || !stub_->data || !stub_->ready()) {
        engine::ScriptEngine* engine = engine::script::activeScriptEngine();
        if (engine && doneHandler > 0) engine->releaseHandler(doneHandler);
        if (engine && effectHandler > 0) engine->releaseHandler(effectHandler);
        return false;
    }
    stub_->setDoneHandler(doneHandler);
    stub_->setEffectHandler(effectHandler);
    if (cache_.hasCached(name, effectMode_)) return processAniNodeActionsCached(this, name.c_str());
    return processAniNodeActions(this, name.c_str(), false);
}

// Expects name, first frame, frame count and mode, in that order; too few entries or a wrong type
// ends the call silently. The key must match the form the cache uses: "run", 3 and 10 give
// "run_3_10".
void CCAniNode::playSub(engine::Array* args) {
    if (!args || args->count() < 4) return;
    auto* name = dynamic_cast<engine::String*>(args->objectAtIndex(0));
    auto* ff = dynamic_cast<engine::Integer*>(args->objectAtIndex(1));
    auto* fn = dynamic_cast<engine::Integer*>(args->objectAtIndex(2));
    auto* mode = dynamic_cast<engine::Integer*>(args->objectAtIndex(3));
    if (!name || !ff || !fn || !mode) return;
    const std::string key = name->getValue() + "_" + std::to_string(ff->getValue()) + "_" +
                            std::to_string(fn->getValue());
    if (cache_.hasCached(key, effectMode_))
        processSubAniNodeActionsCached(this, name->getValue().c_str(), ff->getValue(), fn->getValue());
    else
        processSubAniNodeActions(this, name->getValue().c_str(), ff->getValue(), fn->getValue(), mode->getValue());
}

namespace {
// A function-local static is constructed on first use, so a source can be set during start-up
// whatever the order of static initialisation.
std::function<int()>& effectQualityLevelSource() {
    static std::function<int()> source;
    return source;
}
}  // namespace

void CCAniNode::setEffectQualityLevelSource(std::function<int()> source) {
    effectQualityLevelSource() = std::move(source);
}

int CCAniNode::effectQualityLevel() {
    const std::function<int()>& source = effectQualityLevelSource();
    return source ? source() : kDefaultEffectQualityLevel;
}

// A named part that is a nested version 1.1/1.2 animation plays its own "play" action, without
// handlers, and the script is not told. Any other request goes to the effect handler with the
// whole argument array.
void CCAniNode::playEff(engine::Array* args) {
    if (effectQualityLevel() == 1) return;
    if (skillEffectsOff_ || !args || args->count() < 1 || !stub_) return;
    auto* name = dynamic_cast<engine::String*>(args->objectAtIndex(0));
    if (!effectMode_ && name) {
        auto* part = dynamic_cast<CCAniNode*>(stub_->parts.find(name->getValue()));
        if (part && part->getTag() == kVer11Tag) {
            part->play("play", 0, 0);
            return;
        }
    }
    if (stub_->effectHandler > 0) {
        if (engine::ScriptEngine* engine = engine::script::activeScriptEngine())
            engine->executeWithTargetAndArgs(stub_->effectHandler, nullptr, args);
    }
}

// The handler stays stored after the call, so it can be run again until it is replaced.
void CCAniNode::playDone() {
    if (!stub_ || stub_->doneHandler <= 0) return;
    if (engine::ScriptEngine* engine = engine::script::activeScriptEngine())
        engine->executeWithTargetAndArgs(stub_->doneHandler, nullptr, nullptr);
}

// Recorded actions are stopped before their wrappers are dropped, because the list is what leads
// to them. The sub-action names stay listed, so a later stop() walks them again and finds their
// lists empty. The node's own actions come last.
void CCAniNode::stop() {
    if (!stub_) return;
    stopRecordedActions(stub_->speedActions.get());
    if (stub_->speedActions) stub_->speedActions->removeAllObjects();
    forEachPart(stub_->currNodes.get(), [this](engine::Node* part) { stopPart(part); });
    // The sub-action windows the action started stop with it; their parts
    // stay where they are, like the action's own.
    for (const std::string& sub : startedSubs_) {
        engine::Array* wrappers = stub_->subAniSpeedActions(sub);
        stopRecordedActions(wrappers);
        if (wrappers) wrappers->removeAllObjects();
    }
    stopPart(this);
}

// Unlike stop(), this also hides each effect part. Effect parts and nested animations are then
// stopped through their own stop() as well, since stopPart() reaches only what runs on the part
// itself.
void CCAniNode::stopEffects() {
    if (!stub_) return;
    forEachPart(stub_->effNodes.get(), [this](engine::Node* part) {
        stopPart(part);
        if (part->isVisible()) part->setVisible(false);
        if (effectMode_) {
            if (auto* eff = dynamic_cast<ComEffPart*>(part)) eff->stop();
        } else if (part->getTag() == kVer11Tag) {
            if (auto* nested = dynamic_cast<CCAniNode*>(part)) nested->stop();
        }
    });
}

void CCAniNode::clear() { cache_.Clear(); }

// Uses stub_ without a check: teardown() empties the started names before it frees the stub, so
// the loop has nothing to visit then.
void CCAniNode::pauseAllSubNodes() {
    AniActorRunner* runner = runner_.get();
    for (const std::string& sub : startedSubs_)
        forEachPart(stub_->subNodes(sub), [runner](engine::Node* part) { pauseTarget(runner, part); });
}

void CCAniNode::resumeAllSubNodes() {
    AniActorRunner* runner = runner_.get();
    for (const std::string& sub : startedSubs_)
        forEachPart(stub_->subNodes(sub), [runner](engine::Node* part) { resumeTarget(runner, part); });
}

// The flag makes a repeated pause() do nothing, and resume() acts only after a pause(). Nested
// animations are paused through their own pause(), which reaches their parts and keeps their own
// flag in step.
void CCAniNode::pause() {
    if (!stub_ || stub_->paused) return;
    stub_->paused = true;
    AniActorRunner* runner = runner_.get();
    auto pausePart = [runner](engine::Node* part) { pauseTarget(runner, part); };
    forEachPart(stub_->currNodes.get(), pausePart);
    forEachPart(stub_->effNodes.get(), [this, &pausePart](engine::Node* part) {
        if (effectMode_) {
            if (auto* eff = dynamic_cast<ComEffPart*>(part)) eff->pause();
        } else if (auto* nested = dynamic_cast<CCAniNode*>(part); nested && part->getTag() == kVer11Tag) {
            nested->pause();
        } else {
            pausePart(part);
        }
    });
    pauseAllSubNodes();
    pausePart(this);
}

void CCAniNode::resume() {
    if (!stub_ || !stub_->paused) return;
    stub_->paused = false;
    AniActorRunner* runner = runner_.get();
    auto resumePart = [runner](engine::Node* part) { resumeTarget(runner, part); };
    forEachPart(stub_->currNodes.get(), resumePart);
    forEachPart(stub_->effNodes.get(), [this, &resumePart](engine::Node* part) {
        if (effectMode_) {
            if (auto* eff = dynamic_cast<ComEffPart*>(part)) eff->resume();
        } else if (auto* nested = dynamic_cast<CCAniNode*>(part); nested && part->getTag() == kVer11Tag) {
            nested->resume();
        } else {
            resumePart(part);
        }
    });
    resumeAllSubNodes();
    resumePart(this);
}

namespace {
void setRunningRates(engine::Array* wrappers, float factor) {
    if (!wrappers) return;
    for (engine::Ref* object : wrappers->objects()) {
        // Finished actions keep their old rate; only those still running take the new one.
        if (!static_cast<engine::Action*>(object)->isDone()) setRecordedRate(object, factor);
    }
}
}  // namespace

void CCAniNode::setPlayingSubAniSpeed(float factor) {
    for (const std::string& sub : startedSubs_) setRunningRates(stub_->subAniSpeedActions(sub), factor);
}

// Running actions get the product of both speeds, not the value passed in: speed 2 with base speed
// 1.5 sets a rate of 3.
void CCAniNode::setSpeed(float value) {
    if (!stub_) return;
    stub_->speed = value;
    setRunningRates(stub_->speedActions.get(), speed());
    setPlayingSubAniSpeed(speed());
}

void CCAniNode::setBaseSpeed(float value) {
    if (!stub_) return;
    stub_->baseSpeed = value;
    setRunningRates(stub_->speedActions.get(), speed());
    setPlayingSubAniSpeed(speed());
}

// Changes only the sign of the X scale, so repeating a call has no further effect. A zero scale
// has no sign to turn, but the flag is remembered and the next setScale() applies it.
void CCAniNode::flipX(bool flipped) {
    const float sx = getScaleX();
    if ((flipped && sx > 0) || (!flipped && sx < 0)) engine::Node::setScaleX(-sx);
    if (stub_) stub_->flipped = flipped;
}

void CCAniNode::setScale(float scale) {
    engine::Node::setScale(scale);
    // The base call overwrites the X scale and with it the mirroring: setScale(2) on a flipped
    // node leaves 2, which this turns into -2.
    flipX(stub_ && stub_->flipped);
}

// Passed on by hand to the layers, the batch and every named part. The null checks allow a call
// before the node is initialised.
void CCAniNode::setScheduler(engine::Scheduler* scheduler) {
    engine::Node::setScheduler(scheduler);
    if (layer1_) layer1_->setScheduler(scheduler);
    if (layer3_) layer3_->setScheduler(scheduler);
    if (batchNode_) batchNode_->setScheduler(scheduler);
    if (stub_) stub_->parts.forEach([scheduler](engine::Node* part) { part->setScheduler(scheduler); });
}

// The parameter hides the file's manager() function here. Pausing goes through each part's own
// manager, so the parts have to follow the node's.
void CCAniNode::setActionManager(engine::ActionManager* manager) {
    engine::Node::setActionManager(manager);
    if (layer1_) layer1_->setActionManager(manager);
    if (layer3_) layer3_->setActionManager(manager);
    if (batchNode_) batchNode_->setActionManager(manager);
    if (stub_) stub_->parts.forEach([manager](engine::Node* part) { part->setActionManager(manager); });
}

// Skipped for an invalid cache, which would store none of the sequences built.
void CCAniNode::preProcAllActionCache() {
    if (!cache_.isValid() || !stub_ || !stub_->data) return;
    for (const AniActionInfo& action : stub_->data->GetActions()) processAniNodeActions(this, action.name, true);
}

bool CCAniNode::isActionExisted(const std::string& name) const {
    return stub_ && stub_->data && stub_->data->GetAction(name.c_str()) != nullptr;
}

std::vector<std::string> CCAniNode::getAllEffectsPath() const {
    std::vector<std::string> paths;
    if (!stub_) return paths;
    forEachPart(stub_->effNodes.get(), [&](engine::Node* part) {
        if (effectMode_) {
            if (auto* eff = dynamic_cast<ComEffPart*>(part)) paths.push_back(eff->getPath());
        } else if (auto* nested = dynamic_cast<CCAniNode*>(part); nested && part->getTag() == kVer11Tag) {
            paths.push_back(nested->atlasFile());
            for (const std::string& p : nested->getAllEffectsPath()) paths.push_back(p);
        }
    });
    return paths;
}

// Takes over effectNodeHandler even when it refuses, and so releases it in that case. It refuses
// when no folder was ever given or while parts are being built.
bool CCAniNode::Reload(int effectNodeHandler, int eqpIndex, int wpnIndex) {
    if (resFolder_.empty() || loading_) {
        if (engine::ScriptEngine* engine = engine::script::activeScriptEngine())
            if (effectNodeHandler > 0) engine->releaseHandler(effectNodeHandler);
        return false;
    }
    // The caller's end and effect handlers outlive the rebuild.
    const int doneHandler = stub_ ? stub_->doneHandler : 0;
    const int effectHandler = stub_ ? stub_->effectHandler : 0;
    // Zeroed so that the old stub no longer holds the handlers when teardown() frees it; the new
    // stub receives them below.
    if (stub_) stub_->doneHandler = stub_->effectHandler = 0;
    teardown();
    stub_.reset(new CCAniNode_Stub(effectNodeHandler));
    stub_->doneHandler = doneHandler;
    stub_->effectHandler = effectHandler;
    // The data may have another version now. Left on, the flag would send loadTexture() down the
    // effect branch, and only the version 1.1/1.2 path sets it again.
    effectMode_ = false;
    eqpIndex_ = eqpIndex;
    wpnIndex_ = wpnIndex;
    // Copies, because initWithResFolder() assigns these members while still reading its reference
    // parameters.
    const std::string resFolder = resFolder_, xaniFolder = xaniFolder_;
    initWithResFolder(resFolder, xaniFolder);
    return true;
}

}  // namespace an
