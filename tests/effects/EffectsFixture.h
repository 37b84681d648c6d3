#pragma once
// Effect folders ("eff.json" + "eff.plist" + image) written into a scratch
// folder on the search path, over the animation playback fixture (Lua
// engine, JSON animation reader, running scene, null renderer).
#include <string>
#include <vector>

#include "ani/CComEffNode.h"
#include "ani/CCAniSprite.h"
#include "ani/ComEffectParserJson.h"
#include "ani/play_Fixture.h"
#include "engine/platform/FileUtils.h"

namespace effects_test {

// Frame names "f0.png" … of an effect of `count` frames.
inline std::vector<std::string> frameNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("f" + std::to_string(i) + ".png");
    return names;
}

inline std::string effJson(int frames, int fps, const std::string& extra = "", const std::string& blend = "") {
    std::string imgs;
    for (const std::string& name : frameNames(frames)) imgs += (imgs.empty() ? "\"" : ",\"") + name + "\"";
    std::string doc = R"({"ani_s": {"name": "burst", "imgs": [)" + imgs + R"(], "fr": )" + std::to_string(frames) +
                      extra + R"(}, "fps": )" + std::to_string(fps);
    if (!blend.empty()) doc += R"(, "blend": ")" + blend + "\"";
    return doc + "}";
}

class EffectsFixture : public play_test::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        engine::FileUtils::instance().addSearchPath(scratch.path(), true);
    }
    void TearDown() override {
        PlayFixture::TearDown();
        an::ComEffectParserJson::eff_datas().clear();
    }

    // Writes <folder>/eff.json and its atlas of 4 x 4 frames; returns the folder.
    std::string writeEffect(const std::string& folder, int frames, int fps, const std::string& extra = "",
                            const std::string& blend = "") {
        scratch.write(folder + "/eff.json", effJson(frames, fps, extra, blend));
        scratch.write(folder + "/eff.plist", play_test::atlasPlist(frameNames(frames), "eff.png"));
        std::vector<uint8_t> rgba(static_cast<size_t>(4 * frames) * 4 * 4, 255);
        EXPECT_TRUE(engine::savePNG(scratch.file(folder + "/eff.png"), rgba.data(), 4 * frames, 4, 4, false));
        return folder;
    }

    // A combined effect node of the folder under a parent on the scene.
    an::CComEffNode* effectNode(const std::string& folder) {
        if (!parent) {
            parent = engine::Node::create();
            scene->addChild(parent);
        }
        an::CComEffNode* node = an::CComEffNode::create();
        an::AniNodeData data;
        data.img = "burst";
        data.x = 10;
        data.y = 20;
        data.zOrder = 3;
        node->InitWithPath(folder, nullptr, parent, data);
        return node;
    }

    // The frame the inner sprite shows (frames sit 4 units apart in the
    // atlas), -1 when it shows none.
    static int shownFrame(an::CComEffNode* node) {
        engine::Sprite* sprite = node->getEffectSprite();
        if (!sprite || !sprite->getTexture()) return -1;
        return static_cast<int>(sprite->getTextureRect().origin.x) / 4;
    }

    // Steps in quarters of `frameDelay` until the node hides (at most
    // `limit` steps) and returns what it showed, repeats collapsed.
    std::vector<int> record(an::CComEffNode* node, float frameDelay, int limit = 400) {
        std::vector<int> shown;
        for (int i = 0; i < limit && node->isVisible(); ++i) {
            step(frameDelay / 4);
            const int frame = shownFrame(node);
            if (shown.empty() || shown.back() != frame) shown.push_back(frame);
        }
        return shown;
    }

    engine::Node* parent = nullptr;
};

}  // namespace effects_test
