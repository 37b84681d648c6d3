// LuaSystem: the runtime's life cycle, the global-name call with pushed
// arguments, the call results, search paths and handlers across restarts.
#include <gtest/gtest.h>

#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"
#include "engine/base/ScriptEngine.h"
#include "engine/script/ScriptHandlers.h"
#include "host_fixture.h"

namespace {

// Unlike the plain host fixture, every test here begins with the runtime already up.
// HostFixture::TearDown shuts it down again, so a test body may leave it running, stop it or
// restart it.
class HostLuaSystem : public HostFixture {
protected:
    // The base set-up has to come first: it points the file roots at the scratch folders and
    // resets the host services before init() runs. If init() fails, the fatal assertion keeps the
    // test body from running.
    void SetUp() override {
        HostFixture::SetUp();
        ASSERT_TRUE(lua()->init());
    }
    // Asked for anew on each use and not stored, because a shutdown and init() in the middle of a
    // test replaces the state.
    lua_State* L() { return lua()->getState(); }
};

TEST_F(HostLuaSystem, InitOpensTheBindingAndTheExtensionModules) {
    EXPECT_EQ(engine::ScriptEngineManager::instance().getScriptEngine(), lua()->getEngine());
    EXPECT_EQ(lua()->getStack(), lua()->getEngine()->getLuaStack());
    // The script folds all its checks into 1 or 0 because readGlobal() only hands back integers.
    // Should CCBProxyExt itself be missing, indexing it raises, `ok` is never set and reads as 0,
    // so that fails the test too.
    lua()->executeString(
        "ok = (World ~= nil and kLoginCancel == 6 and type(package.preload['lsqlite3']) == 'function'"
        " and type(package.preload['socket.http']) == 'function'"
        " and LayoutReader ~= nil and CCBProxyExt.readCCBFromFile ~= nil) and 1 or 0");
    EXPECT_EQ(readGlobal("ok"), 1);
}

TEST_F(HostLuaSystem, GlobalCallWithPushedArguments) {
    lua()->executeString(
        "function onActionResult(code, message)"
        "  got = (code == 3 and message == 'ok' and select('#', code, message) == 2) and 1 or 0"
        "  return code end");
    // Arguments go on in parameter order, and the count given to the call must match the number of
    // pushes. The call takes both arguments and its result off the stack, hence the top of 0
    // afterwards.
    lua()->pushInt(3);
    lua()->pushString("ok");
    EXPECT_EQ(lua()->executeGlobalFunctionWithArgs("onActionResult", 2), 3);
    EXPECT_EQ(lua_gettop(L()), 0);
    EXPECT_EQ(readGlobal("got"), 1);
}

TEST_F(HostLuaSystem, MissingGlobalConsumesItsArguments) {
    lua()->pushInt(3);
    lua()->pushString("ok");
    EXPECT_EQ(lua()->executeGlobalFunctionWithArgs("onActionResult", 2), 0);
    EXPECT_EQ(lua_gettop(L()), 0);

    // The next call sees only its own arguments.
    lua()->executeString("function onJsonToLua(...) return select('#', ...) * 10 + #(...) end");
    // One argument of two characters gives 1 * 10 + 2 = 12. Had the 3 and "ok" of the failed call
    // been passed along, select('#') would count more than one.
    lua()->pushString("{}");
    EXPECT_EQ(lua()->executeGlobalFunctionWithArgs("onJsonToLua", 1), 12);
    EXPECT_EQ(lua_gettop(L()), 0);

    // A global that exists but cannot be called follows the same path as a missing one: result 0,
    // arguments dropped.
    lua()->executeString("notAFunction = 4");
    lua()->pushBoolean(true);
    EXPECT_EQ(lua()->executeGlobalFunctionWithArgs("notAFunction", 1), 0);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(HostLuaSystem, CallResults) {
    struct Case {
        const char* body;
        int expected;
    };
    // The result rule: booleans become 1 or 0, numbers lose their fraction towards zero (-7.9
    // gives -7), numeric strings convert, and only the first of several results counts. Anything
    // else, an error included, gives 0, so a caller cannot tell a failure from a real 0.
    const Case cases[] = {
        {"return true", 1}, {"return false", 0}, {"return 7.9", 7},   {"return -7.9", -7},
        {"return '12'", 12}, {"return 'x'", 0},  {"return nil", 0},   {"", 0},
        {"error('boom')", 0}, {"return {}", 0},  {"return 5, 9", 5},
    };
    varn_test::LogCapture quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        lua()->executeString((std::string("function f() ") + c.body + " end").c_str());
        EXPECT_EQ(lua()->executeGlobalFunction("f"), c.expected);
        // f declares no parameters, so the extra 1.5 must change nothing; this runs the same rule
        // through the path with arguments and checks that the stack is level even after the error
        // case.
        lua()->pushFloat(1.5f);
        EXPECT_EQ(lua()->executeGlobalFunctionWithArgs("f", 1), c.expected);
        EXPECT_EQ(lua_gettop(L()), 0);
    }
}

TEST_F(HostLuaSystem, ErrorHandlerSeesTheMessage) {
    // Level 0 stops Lua from putting a source position in front of the message, so the handler can
    // compare the exact text.
    lua()->executeString(
        "function __G__TRACKBACK__(message) seen = message end"
        " function fails() error('from script', 0) end");
    varn_test::LogCapture quiet;
    EXPECT_EQ(lua()->executeGlobalFunction("fails"), 0);
    lua()->executeString("ok = (seen == 'from script') and 1 or 0");
    EXPECT_EQ(readGlobal("ok"), 1);
}

TEST_F(HostLuaSystem, AddSearchPathAppendsInCallOrder) {
    // The initial package.path depends on how Lua was built, so it is saved and only what gets
    // appended is spelled out.
    lua()->executeString("before = package.path");
    lua()->addSearchPath("scripts");
    lua()->addSearchPath("more/lua");
    lua()->executeString("ok = (package.path == before .. ';scripts/?.lua;more/lua/?.lua') and 1 or 0");
    EXPECT_EQ(readGlobal("ok"), 1);
}

TEST_F(HostLuaSystem, HandlersAreVoidAfterARestart) {
    lua()->executeString("function keep() return 9 end");
    lua_getglobal(L(), "keep");
    const int handler = engine::script::registerHandler(L(), -1);
    lua_pop(L(), 1);
    ASSERT_GT(handler, 0);
    // This pointer is good only until the shutdown below; after the restart the engine is fetched
    // from the manager again.
    auto* engine = engine::ScriptEngineManager::instance().getScriptEngine();
    EXPECT_EQ(engine->executeWithArgs(handler, nullptr), 9);

    lua()->shutdown();
    EXPECT_EQ(engine::ScriptEngineManager::instance().getScriptEngine(), nullptr);
    ASSERT_TRUE(lua()->init());
    // The same function is defined again on purpose: if the old id still led to anything in the
    // new state, the call could return 9 and not 0.
    lua()->executeString("function keep() return 9 end");
    EXPECT_EQ(engine::ScriptEngineManager::instance().getScriptEngine()->executeWithArgs(handler, nullptr), 0);
}

TEST_F(HostLuaSystem, EverythingIsANoOpWhenDown) {
    lua()->shutdown();
    EXPECT_FALSE(lua()->isUp());
    EXPECT_EQ(lua()->getEngine(), nullptr);
    EXPECT_EQ(lua()->getStack(), nullptr);
    varn_test::LogCapture log;
    lua()->pushInt(1);
    lua()->pushString("x");
    lua()->pushNil();
    lua()->addSearchPath("scripts");
    lua()->executeString("x = 1");
    lua()->executeScriptFile("missing.lua");
    EXPECT_EQ(lua()->executeGlobalFunction("x"), 0);
    // The pushes above did nothing, so the count of 2 matches no real arguments; the call has to
    // return before it looks at a stack.
    EXPECT_EQ(lua()->executeGlobalFunctionWithArgs("onActionResult", 2), 0);
    EXPECT_TRUE(log.contains("[luaSystem-ERROR] executeGlobalFunctionWithArgs failed, mToLusState is null."));
    lua()->shutdown();  // twice is fine
}

}  // namespace
