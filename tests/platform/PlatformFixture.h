#pragma once
// The platform tests' common ground: the script runtime up with the binding
// module, the version configuration served from a record the test sets, the
// plug-in settings of the test (on top of the development settings), and
// the process-wide platform state put back afterwards.
#include <gtest/gtest.h>

#include <string>

#include "anysdk/AgentManager.h"
#include "engine/base/MainThread.h"
#include "engine/base/Ref.h"
#include "engine/base/Settings.h"
#include "engine/platform/FileUtils.h"
#include "host/HostServices.h"
#include "shared/Singleton.h"
#include "platform/VeZOVAZOvazudu.h"
#include "script/LuaSystem.h"
#include "update/CustomAssetsManager.h"
#include "support/TestSupport.h"

class PlatformFixture : public ::testing::Test {
protected:
    void SetUp() override {
        varn_test::loadDevSettings();
        engine::FileUtils& files = engine::FileUtils::instance();
        files.setResourceRoot(game.path());
        files.setSearchPaths({});
        files.setWritablePath(writable.path());
        varn::resetHostServices();
        CustomAssetsManager::resetStatics();
        writeVersion("pub=\"1001\" sub=\"02\" major=\"1\" minor=\"10\" tiny=\"3\"");
        ASSERT_TRUE(lua()->init());
    }

    void TearDown() override {
        engine::drainMainThreadTasks();
        varn::VeZOVAZOvazudu::purge();
        anysdk::framework::AgentManager::end();
        CustomAssetsManager::resetStatics();
        lua()->shutdown();
        varn::resetHostServices();
        engine::FileUtils::instance().setWritablePath("");
        engine::FileUtils::instance().purgeCachedEntries();
        engine::Settings::instance().loadFile(VARN_DEV_SETTINGS);  // undoes the test's own settings
        pool.drain();
    }

    // The game's version file with these attributes of "conf" (platform
    // "desktop"); the cached configuration is read afresh.
    void writeVersion(const std::string& attributes) {
        game.write("version", "<?xml version=\"1.0\"?>\n<conf platform=\"desktop\" " + attributes + "/>\n");
        engine::FileUtils::instance().purgeCachedEntries();
        CustomAssetsManager::clearDefaultVersionConfig();
    }

    static varn::LuaSystem* lua() { return varn::Singleton<varn::LuaSystem>::Instance(); }
    static varn::VeZOVAZOvazudu* manager() { return varn::VeZOVAZOvazudu::getInstance(); }
    static const std::vector<std::string>& journal() {
        return anysdk::framework::AgentManager::getInstance()->journal();
    }

    // Runs a chunk; fails the test with Lua's message when it raises.
    void run(const std::string& code) {
        lua_State* L = lua()->getState();
        ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0) << lua_tostring(L, -1);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            FAIL() << message;
        }
    }
    std::string global(const char* name) {
        lua_State* L = lua()->getState();
        lua_getglobal(L, name);
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        std::string value = s ? std::string(s, n) : "(not a string)";
        lua_pop(L, 1);
        return value;
    }

    varn_test::ScratchDir game;
    varn_test::ScratchDir writable;
    engine::AutoreleasePool pool;
};
