// The Lua engine and stack: handlers, argument lists, call results, global
// calls, the error handler, chunks and the script loader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "ScriptFixture.h"
#include "engine/base/Values.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "engine/script/ScriptHandlers.h"
#include "support/TestSupport.h"

using namespace engine;
using varn_test::ScriptFixture;

namespace {

// Pushes the Lua global `name` and registers it as a handler.
int handlerFor(lua_State* L, const char* name) {
    // registerHandler reads the function without removing it, hence the pop. Each call makes a new
    // id, even for the same function, and the caller has to release it.
    lua_getglobal(L, name);
    int id = script::registerHandler(L, -1);
    lua_pop(L, 1);
    return id;
}

class Bridge : public ScriptFixture {};

}  // namespace

TEST_F(Bridge, HandlersArePositiveDistinctAndReleasable) {
    run("calls = 0; function f() calls = calls + 1; return calls end");
    // Two registrations of one function give two ids, so each owner can release its own without
    // affecting the other.
    int a = handlerFor(L, "f");
    int b = handlerFor(L, "f");
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);
    // A copy is an id of its own that must outlive the release of the one it came from.
    int c = engine->copyHandler(a);
    EXPECT_GT(c, 0);
    EXPECT_NE(c, a);

    EXPECT_EQ(engine->executeWithArgs(a, nullptr), 1);
    engine->releaseHandler(a);
    // The released id does not run f, so the counter stays at 1 and the call through the copy
    // below returns 2.
    EXPECT_EQ(engine->executeWithArgs(a, nullptr), 0);  // void now
    EXPECT_EQ(engine->executeWithArgs(c, nullptr), 2);  // the copy still names f
    // Zero and negative numbers are never valid ids, and calling them gives 0.
    EXPECT_EQ(engine->executeWithArgs(0, nullptr), 0);
    EXPECT_EQ(engine->executeWithArgs(-5, nullptr), 0);
    engine->releaseHandler(a);  // twice is harmless
    engine->releaseHandler(b);
    engine->releaseHandler(c);
    EXPECT_EQ(script::handlerCount(L), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Bridge, HandlerFromAClosedStateNamesNothingOnTheNextOne) {
    run("function f() return 41 end");
    int old = handlerFor(L, "f");
    ASSERT_EQ(engine->executeWithArgs(old, nullptr), 41);

    // Taking the engine away closes its Lua state, while the test still holds an id from it.
    ScriptEngineManager::instance().removeScriptEngine();
    EXPECT_EQ(LuaEngine::existingEngine(), nullptr);
    // Runs the fixture's set-up again, so engine, stack and L refer to the new state from here on.
    SetUp();  // a new default engine on a new state

    // The new state registers functions of its own; the old id must not
    // reach any of them.
    run("function g() return 7 end");
    // Several registrations give a numbering that restarted a good chance to hit the old id. Such
    // a clash would make the call below return 7 instead of 0.
    for (int i = 0; i < 4; ++i) handlerFor(L, "g");
    EXPECT_EQ(engine->executeWithArgs(old, nullptr), 0);
    EXPECT_EQ(engine->copyHandler(old), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Bridge, ArgumentListConversions) {
    // The arguments are kept in globals so that later chunks can inspect them. select('#', ...)
    // also counts nils, which the length of a table would not do reliably.
    run("function probe(...) n = select('#', ...); args = {...}; "
        "types = {} for i = 1, n do types[i] = type(args[i]) end return n end");
    int h = handlerFor(L, "probe");

    Array* args = Array::create();
    args->addObject(Integer::create(3));
    args->addObject(nullptr);  // skipped, not counted
    // The explicit length puts a NUL inside the string. Lua receives just "ok", because the value
    // is passed on as a C string.
    args->addObject(String::create(std::string("ok\0hidden", 9)));
    args->addObject(Double::create(0.1));
    args->addObject(Float::create(2.5f));
    args->addObject(Bool::create(true));
    Array* other = Array::create();
    args->addObject(other);

    // Seven entries were added and the null one is dropped, so six arrive and the later ones move
    // up: the Double is args[3] and the Array args[6].
    EXPECT_EQ(engine->executeWithArgs(h, args), 6);
    run("assert(args[1] == 3 and types[1] == 'number')\n"
        "assert(args[2] == 'ok', 'string up to its first NUL')\n"
        "assert(args[4] == 2.5 and args[5] == true)\n"
        "assert(tolua.type(args[6]) == 'Array', 'other objects as their registered class')");
    lua_getglobal(L, "args");
    lua_rawgeti(L, -1, 3);
    // The nearest float to 0.1 differs from the nearest double, so comparing with plain 0.1 would
    // fail here.
    EXPECT_EQ(lua_tonumber(L, -1), static_cast<double>(0.1f)) << "double passed through single precision";
    lua_pop(L, 2);

    // With a target: the target comes first.
    EXPECT_EQ(engine->executeWithTargetAndArgs(h, other, args), 7);
    // The target is args[1] and the six list entries follow, so the same array turns up again as
    // args[7].
    run("assert(rawequal(args[1], args[7]), 'the same object, the same userdata')");
    EXPECT_EQ(engine->executeWithTargetAndArgs(h, nullptr, nullptr), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Bridge, CallResultRules) {
    struct Case {
        const char* body;
        int expected;
    };
    // Booleans give 1 or 0, numbers are cut towards zero, and numeric strings count even with
    // spaces around them. Other types, errors and no result give 0, and of several results the
    // first is used. 1e300 is limited to the largest int and NaN gives 0, since a plain C++ cast
    // of either would be undefined.
    const Case cases[] = {
        {"return true", 1},       {"return false", 0},     {"return 7.9", 7},    {"return -7.9", -7},
        {"return '12'", 12},      {"return ' 3.5 '", 3},   {"return 'abc'", 0},  {"return {}", 0},
        {"return nil", 0},        {"", 0},                 {"error('boom')", 0}, {"return 5, 9", 5},
        {"return 1e300", 2147483647}, {"return 0/0", 0},
    };
    LuaStack* s = stack;
    for (const Case& c : cases) {
        std::string code = std::string("function r() ") + c.body + " end";
        run(code);
        // Each body goes through both the call by global name and the call by handler, because
        // both must follow the same result rule.
        EXPECT_EQ(s->executeGlobalFunction("r"), c.expected) << c.body;
        int h = handlerFor(L, "r");
        EXPECT_EQ(engine->executeWithArgs(h, nullptr), c.expected) << c.body;
        engine->releaseHandler(h);
        EXPECT_EQ(lua_gettop(L), 0) << c.body;
    }
    EXPECT_EQ(s->executeString("return 12"), 12);
    // A chunk that does not compile gives 0, like one that fails while running.
    EXPECT_EQ(s->executeString("this is not lua"), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Bridge, GlobalCallWithPushedArguments) {
    run("function onActionResult(code, msg) got = tostring(code) .. ':' .. type(code) .. ':' .. msg return code end");
    // The arguments are pushed first, and the call is then told how many of the top values are its
    // own.
    stack->pushInt(3);
    stack->pushString("ok");
    EXPECT_EQ(stack->executeGlobalFunction("onActionResult", 2), 3);
    EXPECT_EQ(globalString("got"), "3:number:ok");
    EXPECT_EQ(lua_gettop(L), 0);

    // A missing global: no call, result 0, the pushed values are gone.
    run("onActionResult = nil; function other(...) count = select('#', ...) end");
    // These two values must be removed although nothing is called. If they stayed, they would pile
    // up beneath the next call.
    stack->pushInt(1);
    stack->pushString("x");
    EXPECT_EQ(stack->executeGlobalFunction("onActionResult", 2), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    stack->pushBoolean(true);
    stack->executeGlobalFunction("other", 1);
    EXPECT_EQ(globalNumber("count"), 1) << "the next call receives only its own arguments";

    run("notAFunction = 5");
    // A global that exists but is not a function is treated like a missing one, and the pushed nil
    // is still removed.
    stack->pushNil();
    EXPECT_EQ(stack->executeGlobalFunction("notAFunction", 1), 0);
    EXPECT_EQ(stack->executeGlobalFunction("neverDefined"), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Bridge, TracebackHandlerReceivesTheError) {
    varn_test::LogCapture capture;
    run("function fails() error('deliberate failure') end");
    EXPECT_EQ(stack->executeGlobalFunction("fails"), 0);
    EXPECT_TRUE(capture.contains("deliberate failure")) << "without a handler the engine logs the error";

    run("function __G__TRACKBACK__(msg) seen = msg return msg end");
    capture.clear();
    EXPECT_EQ(stack->executeGlobalFunction("fails"), 0);
    // error() puts the chunk name and line in front of the text, so the test searches for the
    // message instead of comparing it whole.
    EXPECT_NE(globalString("seen").find("deliberate failure"), std::string::npos);
    int h = handlerFor(L, "fails");
    // Cleared so that the message left by the global call cannot satisfy the check on the handler
    // call.
    run("seen = nil");
    EXPECT_EQ(engine->executeWithArgs(h, nullptr), 0);
    EXPECT_NE(globalString("seen").find("deliberate failure"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Both forms of the pushed-argument handler call: the arguments before the
// handler, and begin/finish with the handler first. Each passes the
// arguments in order, returns the result, leaves the stack as it found it
// and sends an error through __G__TRACKBACK__.
TEST_F(Bridge, PushedArgumentHandlerCalls) {
    // With 4 and 2.5 the result is 4 * 10 + 2.5 = 42.5, which is cut to 42. The boolean goes
    // through tostring because Lua cannot concatenate one.
    run("function join(a, b, c, d) got = a .. ',' .. b .. ',' .. c .. ',' .. tostring(d) return a * 10 + b end "
        "function fails(x) error('failed with ' .. x) end "
        "function __G__TRACKBACK__(msg) seen = msg return msg end");
    const int join = handlerFor(L, "join");
    const int fails = handlerFor(L, "fails");
    lua_pushstring(L, "below");  // a caller's value under the call stays put
    struct Form {
        const char* name;
        std::function<int(int handler)> call;
    };
    const Form forms[] = {
        {"arguments first", [&](int h) {
             // In this form the handler is named last, so the call has to find its function
             // beneath the four values already pushed.
             stack->pushInt(4); stack->pushFloat(2.5f); stack->pushString("x"); stack->pushBoolean(true);
             return stack->executeFunctionByHandler(h, 4);
         }},
        {"begin/finish", [&](int h) {
             // begin returns false for a void handler and then finish must not follow. The -1 can
             // be confused with neither expected result.
             if (!stack->beginHandlerCall(h)) return -1;
             stack->pushInt(4); stack->pushFloat(2.5f); stack->pushString("x"); stack->pushBoolean(true);
             return stack->finishHandlerCall(4);
         }},
    };
    int checked = 0;
    for (const Form& form : forms) {
        // Both globals are cleared so that the second form cannot pass on what the first one left.
        run("got = nil; seen = nil");
        EXPECT_EQ(form.call(join), 42) << form.name;
        EXPECT_EQ(globalString("got"), "4,2.5,x,true") << form.name;
        // The failing handler receives the same four arguments and uses the first, which is where
        // the 4 in the message comes from.
        EXPECT_EQ(form.call(fails), 0) << form.name;
        EXPECT_NE(globalString("seen").find("failed with 4"), std::string::npos) << form.name;
        // Stops the test on a mismatch, since the next line reads slot 1 and needs it to hold the
        // caller's value.
        ASSERT_EQ(lua_gettop(L), 1) << form.name;
        EXPECT_STREQ(lua_tostring(L, 1), "below") << form.name;
        ++checked;
    }
    EXPECT_EQ(checked, 2);
    // A void handler: nothing is pushed by begin, the pushed arguments of
    // the older form are popped.
    engine->releaseHandler(join);
    // When begin refuses, the caller must push no arguments and must not call finish, so the stack
    // still holds just "below".
    EXPECT_FALSE(stack->beginHandlerCall(join));
    EXPECT_EQ(lua_gettop(L), 1);
    stack->pushInt(1);
    EXPECT_EQ(stack->executeFunctionByHandler(join, 1), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_pop(L, 1);
}

TEST_F(Bridge, PushedScriptValues) {
    // The expected 116 is 4 from n, 2 for the length of the list, 10 for its 1.5 and 100 for the
    // matching text, so a wrong value shows which field went astray.
    LuaValueDict dict;
    dict["n"] = LuaValue::intValue(4);
    dict["s"] = LuaValue::stringValue("text");
    dict["list"] = LuaValue::arrayValue({LuaValue::floatValue(1.5f), LuaValue::booleanValue(false)});
    dict["obj"] = LuaValue::objectValue(Array::create(), "Array");
    run("function take(t) assert(tolua.type(t.obj) == 'Array') "
        "return t.n + #t.list + (t.list[1] == 1.5 and 10 or 0) + (t.s == 'text' and 100 or 0) end");
    stack->pushLuaValueDict(dict);
    EXPECT_EQ(stack->executeGlobalFunction("take", 1), 116);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Bridge, ScriptFilesAndRequireThroughTheSearchPaths) {
    varn_test::ScratchDir dir;
    // The script starts with a UTF-8 byte order mark, which the loader has to skip. The literal is
    // split because the "b" of "booted" would otherwise be read as another hex digit of the last
    // escape.
    dir.write("boot.lua", "\xEF\xBB\xBF" "booted = (booted or 0) + 1 return 5");
    FileUtils::instance().createDirectory(dir.file("mods/game"));
    dir.write("mods/game/util.lua", "return { answer = 42 }");
    dir.write("mods/secret.luac", "XXreturn { hidden = 'yes' }");
    // The search paths belong to the whole process, so they are saved here and put back at the end
    // for the tests that follow.
    auto saved = FileUtils::instance().getSearchPaths();
    FileUtils::instance().setSearchPaths({dir.path()});

    EXPECT_EQ(stack->executeScriptFile("boot.lua"), 5);
    EXPECT_EQ(globalNumber("booted"), 1);
    EXPECT_EQ(stack->executeScriptFile("missing.lua"), 0);

    // A module is found through the engine's search paths ...
    FileUtils::instance().addSearchPath(dir.path() + "mods");
    run("local u = require('game.util') assert(u.answer == 42)");
    // ... and through package.path templates resolved the same way.
    run("package.loaded['game.util'] = nil");
    stack->addSearchPath((dir.path() + "mods").c_str());
    run("assert(require('game.util').answer == 42)");

    // Protected chunks go through the decryptor (here: drop a two-byte header).
    LuaStack::setChunkDecryptor([](const std::string&, const unsigned char* data, size_t size, std::string* out) {
        // Returning false tells the loader that the chunk is not one this decryptor handles. The
        // size is checked before the first byte is read, so an empty file is refused too.
        if (size < 2 || data[0] != 'X') return false;
        out->assign(reinterpret_cast<const char*>(data) + 2, size - 2);
        return true;
    });
    run("assert(require('secret').hidden == 'yes')");
    LuaStack::setChunkDecryptor(nullptr);

    // Files served by the read hook (the package manager) load the same way.
    FileUtils::instance().setFileReadHook([](const std::string& name, const char*, size_t* size) -> unsigned char* {
        // A null result means that the hook does not serve this name. require('packed.mod') asks
        // for it with the dot turned into a slash.
        if (name != "packed/mod.lua") return nullptr;
        static const char text[] = "return 'from the package'";
        // Each call hands out a fresh new[] buffer and keeps no pointer to it. The text is copied
        // with its final NUL, but the reported size leaves that byte out.
        auto* buffer = new unsigned char[sizeof text];
        std::memcpy(buffer, text, sizeof text);
        *size = sizeof text - 1;
        return buffer;
    });
    run("assert(require('packed.mod') == 'from the package')");
    FileUtils::instance().setFileReadHook(nullptr);
    EXPECT_NE(runError("require('nowhere.module')").find("no file 'nowhere/module.lua'"), std::string::npos);
    FileUtils::instance().setSearchPaths(saved);
}

TEST_F(Bridge, AddSearchPathAppendsInCallOrder) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    // Copied into a std::string before the pop, because the characters belong to Lua and may go
    // once the value leaves the stack.
    std::string before = lua_tostring(L, -1);
    lua_pop(L, 2);
    stack->addSearchPath("scripts");
    stack->addSearchPath("more");
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    // Each folder is turned into a "/?.lua" template and put after the existing path, so earlier
    // entries are still searched first.
    EXPECT_EQ(std::string(lua_tostring(L, -1)), before + ";scripts/?.lua;more/?.lua");
    lua_pop(L, 2);
}

TEST_F(Bridge, NotificationObserversGivenAsLuaFunctions) {
    run("owner = Node:create() owner:retain() seen = {}\n"
        "NotificationCenter:getInstance():addObserver(owner, 'event_come_to_foreground', function(obj)\n"
        "  seen[#seen + 1] = obj and tolua.type(obj) or 'none' end)");
    // Counted after the observer was added, so removing it must bring the number down by exactly
    // one.
    int handlers = script::handlerCount(L);
    // Posted without an object, the observer's obj is nil and it records 'none'. The second post
    // carries an Array, which arrives under its registered class.
    NotificationCenter::instance().postNotification("event_come_to_foreground");
    NotificationCenter::instance().postNotification("event_come_to_foreground", Array::create());
    run("assert(#seen == 2 and seen[1] == 'none' and seen[2] == 'Array', table.concat(seen, ','))");
    run("NotificationCenter:getInstance():removeObserver(owner, 'event_come_to_foreground') owner:release()");
    EXPECT_EQ(script::handlerCount(L), handlers - 1) << "removing the observer released its handler";
    // Posting again after the removal must not reach the old function, so seen keeps its two
    // entries.
    NotificationCenter::instance().postNotification("event_come_to_foreground");
    run("assert(#seen == 2)");
}
