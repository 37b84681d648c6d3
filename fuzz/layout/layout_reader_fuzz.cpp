// libFuzzer entry: layout files of any bytes through the reader and a run of
// their timelines. Every file read (sub-files, images, sheets) is served a
// small fixed layout instead of the disk, so inputs cannot name real files.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"

namespace {

const char kSubFile[] = "layout 1\nnode Node as sub\nend\nsequence s length 0.1 autoplay next s\nend\n";

void setUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::setLogQuiet(true);
    engine::FileUtils::instance().setFileReadHook([](const std::string&, const char*, size_t* size) {
        auto* buffer = new unsigned char[sizeof kSubFile];
        std::memcpy(buffer, kSubFile, sizeof kSubFile);
        *size = sizeof kSubFile - 1;
        return buffer;
    });
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    engine::Director* director = engine::Director::getInstance();
    {
        engine::LayoutReader* reader = engine::LayoutReader::create(engine::NodeLoaderLibrary::sharedNodeLoaderLibrary());
        const std::string text(reinterpret_cast<const char*>(data), size);
        engine::Node* root = reader->readNodeGraphFromString(text, "fuzz.layout", nullptr, engine::Size(1136, 640));
        if (root) {
            director->getRunningScene()->addChild(root);
            if (engine::LayoutAnimationManager* manager = reader->getAnimationManager()) {
                for (const std::string& name : manager->getSequenceNames()) {
                    manager->runAnimationsForSequenceNamed(name);
                    director->step(0.05f);
                    director->step(10.0f);
                }
            }
            root->removeFromParent();
        }
    }
    director->step(0);  // drains the pool
    return 0;
}
