// Finalizers that run while the host pushes onto the Lua stack: a collection
// step can start inside any host push that allocates, and a script's __gc
// then runs in the middle of it. It may push the very object the host is
// pushing, or raise; neither may leave a dangling handle or unwind through
// the host.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ScriptFixture.h"
#include "engine/base/Values.h"
#include "engine/scene/Node.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptHandlers.h"
#include "support/TestSupport.h"

using varn_test::LogCapture;

namespace {

class FinalizerDuringPush : public varn_test::ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        node = engine::Node::create();
        node->retain();
        // pushNode() hands the native node to scripts.
        lua_pushlightuserdata(L, node);
        lua_pushcclosure(L, [](lua_State* s) {
            auto* n = static_cast<engine::Node*>(lua_touserdata(s, lua_upvalueindex(1)));
            engine::script::pushRef(s, n, &engine::script::classInfo<engine::Node>());
            return 1;
        }, 1);
        lua_setglobal(L, "pushNode");
    }
    void TearDown() override {
        run("collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)");
        if (node) node->release();
        ScriptFixture::TearDown();
    }

    // From now on every allocation runs a whole collection, and the next one
    // collects a proxy whose __gc runs `finalizer` (a Lua function body).
    void armFinalizer(const std::string& finalizer) {
        run("local function arm()\n"
            "  local proxy = newproxy(true)\n"
            "  getmetatable(proxy).__gc = function()\n"
            "    collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)\n"
            "    finalized = true\n" +
            finalizer +
            "\n  end\n"
            "  collectgarbage('setpause', 0) collectgarbage('setstepmul', 100000000)\n"
            "  collectgarbage('collect')\n"
            "end\n"
            "finalized = false\n"
            "arm()");
    }

    bool globalBool(const char* name) {
        lua_getglobal(L, name);
        bool value = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return value;
    }

    engine::Node* node = nullptr;
};

TEST_F(FinalizerDuringPush, APushInsideAPushOfTheSameObjectGivesOneHandle) {
    armFinalizer("fromFinalizer = pushNode()");
    engine::script::pushRef(L, node, &engine::script::classInfo<engine::Node>());
    lua_setglobal(L, "fromHost");
    ASSERT_TRUE(globalBool("finalized"));
    run("same = rawequal(fromHost, fromFinalizer)");
    EXPECT_TRUE(globalBool("same"));
    // Once the node is gone every handle of it knows.
    node->release();
    node = nullptr;
    pool.drain();
    run("hostGone, finalizerGone = tolua.isnull(fromHost), tolua.isnull(fromFinalizer)");
    EXPECT_TRUE(globalBool("hostGone"));
    EXPECT_TRUE(globalBool("finalizerGone"));
}

TEST_F(FinalizerDuringPush, AFinalizerThatRaisesIsLoggedAndTheHostCarriesOn) {
    run("function handler(...) received = select('#', ...) end");
    lua_getglobal(L, "handler");
    const int handler = engine::script::registerHandler(L, -1);
    lua_pop(L, 1);
    // Every way the host calls in with arguments it pushes itself.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"handler with an argument list", [&] {
             engine::Array* args = engine::Array::create();
             args->addObject(engine::String::create("text"));
             stack->executeFunctionWithArgs(handler, args);
         }},
        {"handler with a target", [&] { stack->executeFunctionWithTargetAndArgs(handler, node, nullptr); }},
        {"handler with pushes", [&] {
             stack->callHandler(handler, [](lua_State* s) {
                 lua_pushstring(s, "text");
                 return 1;
             });
         }},
        {"global with pushes", [&] {
             stack->callGlobal("handler", [](lua_State* s) {
                 lua_newtable(s);
                 return 1;
             });
         }},
    };
    int made = 0;
    for (const auto& call : calls) {
        SCOPED_TRACE(call.first);
        run("received = nil");
        armFinalizer("error('finalizer fault')");
        {
            LogCapture log;
            call.second();
            EXPECT_TRUE(globalBool("finalized"));
            EXPECT_TRUE(log.contains("finalizer fault"));
        }
        // The state is sound: the same call now reaches the handler.
        call.second();
        EXPECT_EQ(globalNumber("received"), 1);
        ++made;
    }
    EXPECT_EQ(made, 4);
    stack->removeScriptHandler(handler);
}

}  // namespace
