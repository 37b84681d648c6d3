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
#include "host/Singleton.h"
#include "platform/ChannelConfig.h"
#include "platform/VeZOVAZOvazudu.h"
#include "script/LuaSystem.h"
#include "support/TestSupport.h"

class PlatformFixture : public ::testing::Test {
protected:
    void SetUp() override {
        varn_test::loadDevSettings();
        engine::FileUtils::instance().setWritablePath(writable.path());
        varn::resetHostServices();
        version.platform = "desktop";
        version.pub = "1001";
        version.sub = "02";
        version.major = 1;
        version.minor = 10;
        version.tiny = 3;
        varn::hostServices().readVersionConfig = [this] { return version; };
        ASSERT_TRUE(lua()->init());
    }

    void TearDown() override {
        engine::drainMainThreadTasks();
        varn::VeZOVAZOvazudu::purge();
        anysdk::framework::AgentManager::end();
        varn::setUserSubChannel("");
        lua()->shutdown();
        varn::resetHostServices();
        engine::FileUtils::instance().setWritablePath("");
        engine::Settings::instance().loadFile(VARN_DEV_SETTINGS);  // undoes the test's own settings
        pool.drain();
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

    varn_test::ScratchDir writable;
    varn::AppVersionConfig version;
    engine::AutoreleasePool pool;
};
