#pragma once
// A fresh default Lua engine per test, made the active script engine, and
// helpers to run Lua and read globals back.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Ref.h"
#include "engine/script/LuaEngine.h"
#include "engine/base/ScriptEngine.h"

namespace varn_test {

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine = engine::LuaEngine::defaultEngine();
        engine::ScriptEngineManager::instance().setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->getLuaState();
    }
    void TearDown() override {
        engine::ScriptEngineManager::instance().removeScriptEngine();
        pool.drain();
    }

    // Runs a chunk and fails the test with Lua's message when it raises.
    void run(const std::string& code) {
        ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0) << lua_tostring(L, -1);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            FAIL() << message;
        }
    }
    // Runs a chunk that must raise; returns the error message.
    std::string runError(const std::string& code) {
        if (luaL_loadstring(L, code.c_str()) != 0) return "compile error";
        if (lua_pcall(L, 0, 0, 0) == 0) return "(no error)";
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
        lua_pop(L, 1);
        return message;
    }
    std::string globalString(const char* name) {
        lua_getglobal(L, name);
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
        lua_pop(L, 1);
        return value;
    }
    double globalNumber(const char* name) {
        lua_getglobal(L, name);
        double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    engine::AutoreleasePool pool;
    engine::LuaEngine* engine = nullptr;
    engine::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

}  // namespace varn_test
