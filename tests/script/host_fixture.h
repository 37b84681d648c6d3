#pragma once
// A game folder and a writable folder of their own for each host test, with
// the process-wide host state (hooks, version cache, patch path, script
// runtime, director) put back afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Settings.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefaults.h"
#include "host/HostServices.h"
#include "shared/Singleton.h"
#include "host/World.h"
#include "pack/AFile.h"
#include "script/LuaSystem.h"
#include "support/TestSupport.h"

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        varn_test::loadDevSettings();  // the protected-file key of the start-up script
        engine::FileUtils& files = engine::FileUtils::instance();
        files.setResourceRoot(game.path());
        files.setWritablePath(writable.path());
        engine::UserDefaults::instance().reload();
        varn::resetHostServices();
        varn::clearAppVersionCache();
        varn::World::setPatchPath("");
    }

    void TearDown() override {
        lua()->shutdown();
        engine::Director::destroyInstance();
        varn::resetHostServices();
        varn::clearAppVersionCache();
        varn::World::setPatchPath("");
        engine::FileUtils::instance().setSearchPaths({});
        engine::UserDefaults::instance().reload();
    }

    void writeVersion(int major, int minor, int tiny) {
        game.write("assets/version", "<?xml version=\"1.0\"?>\n<conf platform=\"desktop\" pub=\"test\" major=\"" +
                                         std::to_string(major) + "\" minor=\"" + std::to_string(minor) +
                                         "\" tiny=\"" + std::to_string(tiny) + "\"/>\n");
    }
    // The start-up script as the game ships it: a protected file under the
    // default key. `plain` writes the text as it is instead.
    void writeStartupScript(const std::string& code, bool plain = false) {
        if (plain) {
            game.write("scripts/su", code);
            return;
        }
        const std::vector<unsigned char> key = engine::Settings::instance().getBytes("key_afile");
        ASSERT_EQ(key.size(), 8u);
        std::vector<unsigned char> wrapped;
        ASSERT_TRUE(AFile::EncryptBuffer(reinterpret_cast<const unsigned char*>(code.data()), code.size(), key.data(),
                                         wrapped));
        game.write("scripts/su", std::string(wrapped.begin(), wrapped.end()));
    }

    static varn::World* world() { return varn::Singleton<varn::World>::Instance(); }
    static varn::LuaSystem* lua() { return varn::Singleton<varn::LuaSystem>::Instance(); }

    // The Lua global `name` as an integer by the call-result rule (0 when
    // missing or not a number).
    int readGlobal(const std::string& name) {
        const std::string getter = "function __host_test_get() return " + name + " end";
        lua()->executeString(getter.c_str());
        return lua()->executeGlobalFunction("__host_test_get");
    }

    varn_test::ScratchDir game;
    varn_test::ScratchDir writable;
};
