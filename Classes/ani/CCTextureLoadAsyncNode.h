#pragma once
// Loads one image through the texture cache's loader thread and hands the
// texture to a script handler on the main thread. The node loads once, at
// creation; the script keeps it alive (in the scene, say) until then.
#include <string>

#include "engine/scene/Node.h"

namespace engine {
class Texture2D;
}

namespace an {

class CCTextureLoadAsyncNode : public engine::Node {
public:
    // Takes ownership of the handler (0: none) and starts the load.
    static CCTextureLoadAsyncNode* create(const std::string& imagePath, int handler);
    bool initWithLoadDoneHandler(const std::string& imagePath, int handler);
    void load();
    // Calls the handler with (image path, texture); the handler stays stored.
    void onLoadDone(engine::Texture2D* texture);

protected:
    CCTextureLoadAsyncNode() = default;
    ~CCTextureLoadAsyncNode() override;

private:
    std::string imagePath_;
    int loadDoneHandler_ = 0;
};

}  // namespace an
