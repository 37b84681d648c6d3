#pragma once
// Reports an animation folder as ready to a script handler, from the frame
// loop, after a worker thread of its own has signalled. The worker loads
// nothing: the folder's files are read on the main thread when the script
// builds its animation node. The path, the finish counter and the empty
// animation node are shared by all instances, so one load is in flight at
// a time (a second load overwrites the first).
#include <atomic>
#include <string>
#include <thread>

#include "engine/base/Ref.h"
#include "engine/scene/Node.h"

namespace an {

class CCAniNode;

class CCAniNodeLoadAsync : public engine::Node {
public:
    static CCAniNodeLoadAsync* create();

    // Takes ownership of the handler (0: none). The handler is called once,
    // at the first frame after the worker finished and never in the frame
    // of this call, with the path as its only argument.
    void load(const std::string& path, int handler);
    void update(float dt) override;
    void loadDone();

    // The image named by a sprite-frame plist (usable off the main thread).
    static std::string parsePlistTextureFileName(const std::string& plistPath);

    static const std::string& resPath() { return mResPath; }
    static int loadFinished() { return mLoadFinished.load(); }
    // Waits for the worker of this node to end (tests, teardown).
    void joinWorker();

protected:
    CCAniNodeLoadAsync() = default;
    ~CCAniNodeLoadAsync() override;

private:
    static void* asyncLoadAniNode(void* arg);

    static std::string mResPath;
    static std::atomic<int> mLoadFinished;
    static engine::RefPtr<CCAniNode> mAniNode;

    std::thread loaderThread_;
    int loadDoneHandler_ = 0;
};

}  // namespace an
