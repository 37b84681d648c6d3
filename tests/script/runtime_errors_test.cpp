// What the runtime does with script errors and runaway scripts: every error
// reaches the log even when the scripts' own handler fails, chunks read from
// files are named after them, and a state's allocations stop at a ceiling.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "engine/base/Settings.h"
#include "engine/platform/FileUtils.h"
#include "engine/script/LuaStack.h"
#include "support/TestSupport.h"

using varn_test::LogCapture;
using varn_test::ScriptFixture;

namespace {

using RuntimeErrors = ScriptFixture;

}  // namespace

TEST_F(RuntimeErrors, AFailingTrackbackHandlerLosesNeitherError) {
    run("function __G__TRACKBACK__(message) error('handler broke on ' .. message, 0) end");
    for (const std::string word : {"first", "second"}) {
        LogCapture log;
        stack->executeString(("error('" + word + "', 0)").c_str());
        EXPECT_TRUE(log.contains("[LUA ERROR] " + word)) << word;
        EXPECT_TRUE(log.contains("[LUA ERROR] __G__TRACKBACK__ failed: handler broke on " + word)) << word;
    }
    // A working handler still has the last word, and nothing else is logged.
    run("function __G__TRACKBACK__(message) handled = message end");
    LogCapture log;
    stack->executeString("error('third', 0)");
    EXPECT_EQ(globalString("handled"), "third");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(RuntimeErrors, ChunksFromFilesAreNamedAfterTheFile) {
    varn_test::ScratchDir dir;
    dir.write("mod.lua", "local M = {}\nfunction M.fail()\n  error('deep')\nend\nreturn M\n");
    dir.write("broken.lua", "x = 1\nerror('at load')\n");
    engine::FileUtils::instance().setSearchPaths({dir.path()});
    LogCapture log;
    stack->executeString("require('mod').fail()");
    stack->executeScriptFile("broken.lua");
    engine::FileUtils::instance().setSearchPaths({});
    EXPECT_TRUE(log.contains("mod.lua:3: deep"));
    EXPECT_TRUE(log.contains("[LUA ERROR] broken.lua:2: at load"));
    LogCapture named;
    const std::string code = "local a = 1\nerror('named')";
    stack->executeChunk(code.data(), code.size(), "su");
    EXPECT_TRUE(named.contains("[LUA ERROR] su:2: named"));
}

// A chunk that does not load, whichever way it comes in, is one error:
// logged once, counted, told to the listener without a traceback, and gone
// from the stack; nothing of it runs.
TEST_F(RuntimeErrors, AChunkThatDoesNotLoadIsLoggedAndCountedOnce) {
    varn_test::ScratchDir dir;
    dir.write("broken.lua", "ran = true\nlocal x = = 1\n");
    engine::FileUtils::instance().setSearchPaths({dir.path()});
    const std::string code = "ran = true\nfunction (";
    const struct {
        const char* what;
        std::function<int()> load;
        const char* message;
    } cases[] = {
        {"string", [&] { return stack->executeString("ran = true\nlocal = 1"); }, "[string \"ran = true...\"]:2:"},
        {"chunk", [&] { return stack->executeChunk(code.data(), code.size(), "su"); }, "su:2:"},
        {"file", [&] { return stack->executeScriptFile("broken.lua"); }, "broken.lua:2:"},
        {"missing file", [&] { return stack->executeScriptFile("absent.lua"); }, "cannot open script file absent.lua"},
    };
    std::vector<std::string> told;
    engine::LuaStack::setErrorListener([&](const std::string& message, const std::string& traceback) {
        told.push_back(message);
        EXPECT_EQ(traceback, "");
    });
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int top = lua_gettop(L);
        const unsigned errorsBefore = engine::LuaStack::errorCount();
        LogCapture log;
        EXPECT_EQ(c.load(), 0);
        EXPECT_EQ(lua_gettop(L), top);
        EXPECT_EQ(engine::LuaStack::errorCount(), errorsBefore + 1);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].rfind(std::string("[LUA ERROR] ") + c.message, 0), 0u) << log.lines()[0];
        ASSERT_EQ(told.size(), ++seen);
        EXPECT_EQ("[LUA ERROR] " + told.back(), log.lines()[0]);
    }
    engine::LuaStack::setErrorListener(nullptr);
    engine::FileUtils::instance().setSearchPaths({});
    lua_getglobal(L, "ran");
    EXPECT_TRUE(lua_isnil(L, -1)) << "nothing of a chunk that does not load runs";
    lua_pop(L, 1);
}

TEST(ScriptMemory, AllocationsStopAtTheCeilingAndTheStateCarriesOn) {
    engine::Settings::instance().set("script_memory_limit_mb", "16");
    std::unique_ptr<engine::LuaStack> stack(engine::LuaStack::createBare());
    engine::Settings::instance().set("script_memory_limit_mb", std::to_string(engine::LuaStack::kDefaultMemoryLimitMb));
    EXPECT_EQ(stack->memoryLimit(), size_t(16) << 20);
    lua_State* L = stack->getLuaState();
    // A memory error never reaches the scripts' handler: the runtime logs it.
    stack->executeString("function __G__TRACKBACK__(message) handled = message end");
    for (const char* hog : {"local t = {} for i = 1, 1e8 do t[i] = string.rep('x', 64) .. i end",
                            "local t = {} for i = 1, 1e8 do t[i] = {i} end"}) {
        LogCapture log;
        EXPECT_EQ(stack->executeString(hog), 0);
        EXPECT_TRUE(log.contains("[LUA ERROR] not enough memory")) << hog;
        EXPECT_LE(stack->memoryInUse(), size_t(16) << 20) << hog;
        // At the ceiling the host's own calls still work (nothing unwinds
        // through it), and a collection gives the memory back.
        lua_pushstring(L, std::string(4096, 'h').c_str());
        lua_setglobal(L, "fromTheHost");
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    EXPECT_EQ(stack->executeString("return #string.rep('y', 1000) + #fromTheHost"), 1000 + 4096)
        << "the state is usable once the memory is given back";
}
