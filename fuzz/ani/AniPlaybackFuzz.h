/*
 * Each input becomes a node in one shared scene, driven by fixed time steps. A PlaybackWorld has
 * to exist before PlaybackOne runs, since it provides the temporary folder, the atlas files, the
 * running scene and the initialised manager that the calls reuse. PlaybackOne overwrites the
 * description in that folder, loads a node from it, asks windowsBounded whether stepping is
 * affordable, then plays the node and detaches it. It returns no verdict, so a fault shows only as
 * a crash or a sanitizer report.
 */
#pragma once
// The body of the playback fuzz target, shared by the libFuzzer entry and by
// the test that replays its seeds: the input is an "actor.json"; when it
// loads, every action is played and stepped, and a few sub-action windows
// are built directly. A small atlas beside it provides the frames "a.png"
// and "b.png". Inputs whose sub-action windows reach beyond 4,096 frames are
// only loaded (such windows are long by design, not faults).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "ani/AniActionBuilder.h"
#include "ani/CCAniNode.h"
#include "ani/xaniManager.h"
#include "ani/xaniStrings/xaniStrs.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/image/Image.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "shared/Singleton.h"

namespace ani_fuzz {

struct PlaybackWorld {
    std::string folder;
    engine::Scene* scene = nullptr;

    PlaybackWorld() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array,
        // not a pointer to a literal.
        char tmpl[] = "/tmp/varn-ani-playback-fuzz-XXXXXX";
        const char* made = mkdtemp(tmpl);
        folder = made ? made : "/tmp";
        const std::string plist =
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>"
            "<key>a.png</key><dict><key>frame</key><string>{{0,0},{2,2}}</string><key>offset</key><string>{0,0}"
            "</string><key>sourceSize</key><string>{2,2}</string></dict>"
            "<key>b.png</key><dict><key>frame</key><string>{{2,0},{2,2}}</string><key>offset</key><string>{0,0}"
            "</string><key>sourceSize</key><string>{2,2}</string></dict></dict><key>metadata</key><dict>"
            "<key>format</key><integer>2</integer><key>textureFileName</key><string>actor.png</string></dict>"
            "</dict></plist>";
        engine::FileUtils::writeFileAtomically(folder + "/actor.plist", plist.data(), plist.size());
        // Four pixels wide, two high, four bytes each: 32 bytes. The two 2x2 frames start at x 0
        // and x 2, so together they cover the image exactly.
        std::vector<uint8_t> rgba(4 * 2 * 4, 255);
        engine::savePNG(folder + "/actor.png", rgba.data(), 4, 2, 4, false);
        varn::Singleton<an::xaniManager>::Instance()->Init(an::PARSER_JSON);
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        engine::Director::getInstance()->step(0);
    }
    ~PlaybackWorld() {
        // The files go first because rmdir removes only an empty directory.
        for (const char* name : {"/actor.json", "/actor.plist", "/actor.png"}) std::remove((folder + name).c_str());
        ::rmdir(folder.c_str());
    }
    // A copy would delete the same folder a second time when destroyed.
    PlaybackWorld(const PlaybackWorld&) = delete;
    PlaybackWorld& operator=(const PlaybackWorld&) = delete;
};

inline bool windowsBounded(const an::AniData& data) {
    auto bounded = [](const std::vector<an::AniActionInfo>& actions) {
        for (const an::AniActionInfo& a : actions) {
            // The limit is inclusive: 4096 passes and 4097 refuses the whole input. First frames
            // and frame indexes are also limited from below, so -5000 is refused too.
            if (a.length > 4096) return false;
            for (const an::AniActionNode& t : a.tracks)
                for (const an::AniFrameData& f : t.frames)
                    if (f.subFrameCount > 4096 || f.subFirstFrame > 4096 || f.subFirstFrame < -4096 ||
                        f.frameIndex > 4096 || f.frameIndex < -4096)
                        return false;
        }
        return true;
    };
    // Sub-actions count as well, because PlaybackOne builds windows from them directly.
    return bounded(data.GetActions()) && bounded(data.GetSubActions());
}

inline void PlaybackOne(PlaybackWorld& world, const uint8_t* data, size_t size) {
    if (!engine::FileUtils::writeFileAtomically(world.folder + "/actor.json", data, size)) return;
    // Opened before the node is created, so that objects autoreleased during this input can be let
    // go at its end.
    engine::AutoreleasePool pool;
    an::CCAniNode* node = an::CCAniNode::create(world.folder, world.folder, 0, true, false, 2, -1);
    if (node && node->getAniData() && windowsBounded(*node->getAniData())) {
        world.scene->addChild(node);
        const an::AniData* ani = node->getAniData();
        size_t played = 0;
        for (const an::AniActionInfo& action : ani->GetActions()) {
            // The ninth action ends the loop, and so does a nameless one, even if named actions
            // follow. That caps this part at 8 x 2 x 12 = 192 steps.
            if (++played > 8 || !action.name) break;
            for (int round = 0; round < 2; ++round) {  // built, then replayed from the cache
                node->play(action.name, 0, 0);
                for (int i = 0; i < 12; ++i) engine::Director::getInstance()->step(1.0f / 20);
            }
        }
        size_t windows = 0;
        for (const an::AniActionInfo& sub : ani->GetSubActions()) {
            if (++windows > 4 || !sub.name) break;
            // Both modes are built on the same node before a single step runs, at most eight
            // windows per input.
            for (int mode : {0, 2}) processSubAniNodeActions(node, sub.name, 3, 17, mode);
            engine::Director::getInstance()->step(1.0f / 20);
        }
        node->setSpeed(2);
        node->pause();
        node->resume();
        node->removeFromParent();
    }
    // Drained after the node has left the scene, so neither holds it over into the next input; ani
    // must not be used past here.
    pool.drain();
}

}  // namespace ani_fuzz
