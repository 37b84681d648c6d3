/*
 * Asks the texture cache for one image and passes the result to a script handler. create() stores
 * the path and handler before it calls load(), because the callback reads both. The handler is not
 * released after the call but in the destructor, so it lives as long as the node.
 */
#include "ani/CCTextureLoadAsyncNode.h"

#include "engine/base/Values.h"
#include "engine/base/HandlerOwner.h"
#include "engine/textures/TextureCache.h"

namespace an {

CCTextureLoadAsyncNode* CCTextureLoadAsyncNode::create(const std::string& imagePath, int handler) {
    auto* node = new CCTextureLoadAsyncNode();
    node->initWithLoadDoneHandler(imagePath, handler);
    node->autorelease();
    node->load();
    return node;
}

CCTextureLoadAsyncNode::~CCTextureLoadAsyncNode() {
    if (loadDoneHandler_ > 0) {
        if (engine::ScriptEngine* engine = engine::script::activeScriptEngine()) engine->releaseHandler(loadDoneHandler_);
    }
}

bool CCTextureLoadAsyncNode::initWithLoadDoneHandler(const std::string& imagePath, int handler) {
    imagePath_ = imagePath;
    loadDoneHandler_ = handler;
    return true;
}

void CCTextureLoadAsyncNode::load() {
    // The cache retains this node until the callback ran.
    engine::TextureCache::instance().addImageAsync(
        imagePath_, [this](engine::Texture2D* texture) { onLoadDone(texture); }, this);
}

void CCTextureLoadAsyncNode::onLoadDone(engine::Texture2D* texture) {
    if (loadDoneHandler_ <= 0) return;
    engine::ScriptEngine* engine = engine::script::activeScriptEngine();
    if (!engine) return;
    engine::Array* args = engine::Array::create();
    args->addObject(engine::String::create(imagePath_));
    // Without a texture the handler is still called, with the path as its only argument, which is
    // how the script can tell that the load failed.
    if (texture) args->addObject(texture);
    engine->executeWithArgs(loadDoneHandler_, args);
}

}  // namespace an
