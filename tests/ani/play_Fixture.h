#pragma once
// Animation playback under a fixed frame step: a Lua engine for the script
// handlers, the data manager on the JSON reader, a running scene on the
// director (null renderer), and actor folders written into a scratch folder
// (actor.json, a sprite-frame atlas of 4 x 4 frames and its image).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ani/CCAniNode.h"
#include "ani/xaniManager.h"
#include "ani/xaniStrings/xaniStrs.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/image/Image.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaEngine.h"
#include "engine/base/ScriptEngine.h"
#include "engine/script/ScriptHandlers.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "shared/Singleton.h"
#include "support/TestSupport.h"

namespace play_test {

// A sprite-frame plist with one 4 x 4 frame per name, side by side.
inline std::string atlasPlist(const std::vector<std::string>& names, const std::string& textureFile) {
    std::string frames;
    int x = 0;
    for (const std::string& name : names) {
        frames += "<key>" + name + "</key><dict><key>frame</key><string>{{" + std::to_string(x) +
                  ",0},{4,4}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                  "<key>sourceSize</key><string>{4,4}</string></dict>";
        x += 4;
    }
    std::string meta = "<key>format</key><integer>2</integer>";
    if (!textureFile.empty()) meta += "<key>textureFileName</key><string>" + textureFile + "</string>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" +
           frames + "</dict><key>metadata</key><dict>" + meta + "</dict></dict></plist>\n";
}

class PlayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        lua = engine::LuaEngine::defaultEngine();
        engine::ScriptEngineManager::instance().setScriptEngine(lua);
        L = lua->getLuaStack()->getLuaState();
        varn::Singleton<an::xaniStrs>::Instance();
        ASSERT_TRUE(varn::Singleton<an::xaniManager>::Instance()->Init(an::PARSER_JSON));
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        step(0);
    }

    void TearDown() override {
        scene = nullptr;
        engine::Director::destroyInstance();
        pool.drain();
        engine::ScriptEngineManager::instance().removeScriptEngine();
        varn::Singleton<an::xaniManager>::Destroy();
        engine::SpriteFrameCache::instance().removeSpriteFrames();
        engine::AnimationCache::instance().removeAllAnimations();
        engine::TextureCache::instance().removeAllTextures();
    }

    // Writes an actor folder and returns its path (no trailing slash).
    std::string writeActor(const std::string& name, const std::string& json, const std::vector<std::string>& frames,
                           const std::string& textureFile = "actor.png") {
        scratch.write(name + "/actor.json", json);
        scratch.write(name + "/actor.plist", atlasPlist(frames, textureFile));
        const int w = 4 * static_cast<int>(frames.empty() ? 1 : frames.size());
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * 4 * 4, 255);
        EXPECT_TRUE(engine::savePNG(scratch.file(name + "/" + (textureFile.empty() ? "actor.png" : textureFile)),
                                    rgba.data(), w, 4, 4, false));
        return scratch.file(name);
    }

    // A node on the running scene (null when creation fails).
    an::CCAniNode* addNode(const std::string& folder, int eqp = -1, int wpn = -1, bool cache = true,
                           bool preprocess = false) {
        an::CCAniNode* node = an::CCAniNode::create(folder, folder, 0, cache, preprocess, eqp, wpn);
        if (node) scene->addChild(node);
        return node;
    }

    void step(float dt) { engine::Director::getInstance()->step(dt); }
    // Runs `frames` frames of 1/fps seconds.
    void advance(int frames, float fps) {
        for (int i = 0; i < frames; ++i) step(1.0f / fps);
    }

    // A script handler counting its calls in the global `name`.
    int counter(const std::string& name) {
        std::string code = name + " = 0; return function() " + name + " = " + name + " + 1 end";
        EXPECT_EQ(luaL_loadstring(L, code.c_str()), 0);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
        int handler = engine::script::registerHandler(L, -1);
        lua_pop(L, 1);
        return handler;
    }
    double global(const char* name) {
        lua_getglobal(L, name);
        double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }

    // By the node's own look-up: asking for its dictionary would move the
    // parts out of its compact table for the rest of the test.
    engine::Node* part(an::CCAniNode* node, const std::string& name) { return node->part(name); }

    engine::AutoreleasePool pool;
    engine::LuaEngine* lua = nullptr;
    lua_State* L = nullptr;
    engine::Scene* scene = nullptr;
    varn_test::ScratchDir scratch;
};

}  // namespace play_test
