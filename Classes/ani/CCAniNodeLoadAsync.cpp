/*
 * Runs a one-shot worker thread that does no more than raise a shared counter, and turns that
 * signal into a script call on the main thread. load() readies the shared state before it starts
 * the thread; update() polls the counter and, on seeing it, stops polling, joins the worker and
 * passes to loadDone(). The path and the counter are static, so instances share them.
 */
#include "ani/CCAniNodeLoadAsync.h"

#include "ani/CCAniNode.h"
#include "engine/base/Values.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "engine/base/HandlerOwner.h"

namespace an {

std::string CCAniNodeLoadAsync::mResPath;
std::atomic<int> CCAniNodeLoadAsync::mLoadFinished{0};
engine::RefPtr<CCAniNode> CCAniNodeLoadAsync::mAniNode;

CCAniNodeLoadAsync* CCAniNodeLoadAsync::create() { return engine::autoreleased(new CCAniNodeLoadAsync()); }

CCAniNodeLoadAsync::~CCAniNodeLoadAsync() {
    joinWorker();
    if (loadDoneHandler_ > 0) {
        if (engine::ScriptEngine* engine = engine::script::activeScriptEngine()) engine->releaseHandler(loadDoneHandler_);
    }
}

void CCAniNodeLoadAsync::joinWorker() {
    if (loaderThread_.joinable()) loaderThread_.join();
}

void CCAniNodeLoadAsync::load(const std::string& path, int handler) {
    // Assigning to a std::thread that is still joinable ends the program, so an earlier worker has
    // to be joined before a new one is stored.
    joinWorker();
    mResPath = path;
    if (loadDoneHandler_ > 0 && loadDoneHandler_ != handler) {
        if (engine::ScriptEngine* engine = engine::script::activeScriptEngine()) engine->releaseHandler(loadDoneHandler_);
    }
    loadDoneHandler_ = handler;
    mLoadFinished = 0;
    mAniNode = CCAniNode::create();
    // An update scheduled during a tick first runs at the next one, so the
    // frame that starts the load never reports it.
    scheduleUpdate();
    loaderThread_ = std::thread([] { asyncLoadAniNode(nullptr); });
}

void* CCAniNodeLoadAsync::asyncLoadAniNode(void*) {
    mLoadFinished.fetch_add(1);
    return nullptr;
}

void CCAniNodeLoadAsync::update(float) {
    if (mLoadFinished.load() != 1) return;
    unscheduleUpdate();
    mLoadFinished = 0;
    joinWorker();
    loadDone();
}

void CCAniNodeLoadAsync::loadDone() {
    const int handler = loadDoneHandler_;
    // Cleared before the script runs, so a load() made from inside the handler can store a new one
    // and the destructor does not release this one again.
    loadDoneHandler_ = 0;
    if (handler <= 0) return;
    engine::ScriptEngine* engine = engine::script::activeScriptEngine();
    if (!engine) return;
    engine::Array* args = engine::Array::create();
    args->addObject(engine::String::create(mResPath));
    engine->executeWithArgs(handler, args);
    engine->releaseHandler(handler);
}

std::string CCAniNodeLoadAsync::parsePlistTextureFileName(const std::string& plistPath) {
    return CCAniNode::parsePlistTextureFileName(plistPath);
}

}  // namespace an
