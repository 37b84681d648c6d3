// The WebSocket client's script class, opened by the Lua runtime's start:
// handlers for open, message, close and error, text and binary messages
// with every byte, ready states, a socket that lives on while the script
// keeps no reference, and a state that closes under open sockets.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/base/MainThread.h"
#include "engine/base/Ref.h"
#include "engine/network/WebSocket.h"
#include "shared/Singleton.h"
#include "script/LuaSystem.h"
#include "support/LocalHttpServer.h"

namespace {

// Runs Lua snippets against a local WebSocket server and checks what a script sees. Each test gets
// a fresh Lua state, while the server serves the whole suite. run() installs the handlers,
// pumpUntil() stands in for the frame loop that delivers network events, and eval() reads the
// results back as text from Lua globals, since a chunk's locals are out of its reach.
class WebSocketScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new varn_test::LocalWebSocketServer(); }
    // The client service stops before the server it talks to is deleted. The drain in between runs
    // tasks that may still be queued.
    static void TearDownTestSuite() {
        engine::WebSocket::shutdownService();
        engine::drainMainThreadTasks();
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(lua()->init()); }
    // The state closes before the pool drains, so objects autoreleased during shutdown do not
    // outlive the test.
    void TearDown() override {
        lua()->shutdown();
        pool.drain();
    }

    static varn::LuaSystem* lua() { return varn::Singleton<varn::LuaSystem>::Instance(); }

    // ASSERT and FAIL return from this function only, so the calling test goes on after a failed
    // snippet.
    void run(const std::string& code) {
        lua_State* L = lua()->getState();
        ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0) << lua_tostring(L, -1);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            // Copied before the pop, because Lua may free the string once it is off the stack.
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            FAIL() << message;
        }
    }
    // Errors come back as text too, so a bad expression fails the caller's comparison.
    // eval("calls") runs "return tostring(calls)" and gives "1".
    std::string eval(const std::string& expression) {
        lua_State* L = lua()->getState();
        if (!L) return "<no state>";
        const std::string code = "return tostring(" + expression + ")";
        // A failed load skips the call, and either failure leaves one message on the stack, so a
        // single pop restores it.
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "<error> " + message;
        }
        std::string out = lua_tostring(L, -1);
        lua_pop(L, 1);
        return out;
    }
    // Frames without a director: main-thread tasks, then the autorelease drain.
    bool pumpUntil(const std::string& condition) {
        // The condition is evaluated anew on each pass, side effects included. One that raises
        // yields "<error> ...", which is not "true", and so is retried until the 20 seconds are
        // up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (eval(condition) != "true") {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::waitForMainThreadTasks(10);
            engine::drainMainThreadTasks();
            pool.drain();
        }
        return true;
    }

    engine::AutoreleasePool pool;
    static varn_test::LocalWebSocketServer* server;
};
varn_test::LocalWebSocketServer* WebSocketScript::server = nullptr;

TEST_F(WebSocketScript, EchoThroughScriptHandlers) {
    run("url = '" + server->url("/echo") + "'");
    // The raw string leaves the escapes to Lua: \195\169 becomes the bytes c3 a9, valid UTF-8 as a
    // text message requires. The binary message begins and ends with a zero byte, which would
    // expose any handling as a C string.
    run(R"(
        log = {}
        local function note(text) log[#log + 1] = text end
        -- No reference kept: the socket lives until its close handler has run.
        local ws = WebSocket:create(url)
        states = { ws:getReadyState() }
        ws:registerScriptHandler(function()
            note('open')
            states[#states + 1] = ws:getReadyState()
            ws:sendString('h\195\169')
            ws:sendBinary('\0\1\255\0')
        end, WebSocket.kHandlerOpen)
        ws:registerScriptHandler(function(data, binary)
            note((binary and 'binary:' or 'text:') .. data:gsub('.', function(c) return string.format('%02x', c:byte()) end))
            if binary then ws:close(4000, 'bye') states[#states + 1] = ws:getReadyState() end
        end, WebSocket.kHandlerMessage)
        ws:registerScriptHandler(function(code, reason)
            note('close:' .. code .. ':' .. reason)
            states[#states + 1] = ws:getReadyState()
        end, WebSocket.kHandlerClose)
        ws:registerScriptHandler(function(err) note('error:' .. err) end, WebSocket.kHandlerError)
    )");
    // Drops the pool's hold on the new socket before any event is pumped, so the events below show
    // that it lives on without it.
    pool.drain();
    ASSERT_TRUE(pumpUntil("#log >= 4")) << eval("table.concat(log, ' ')");
    EXPECT_EQ(eval("table.concat(log, ' ')"), "open text:68c3a9 binary:0001ff00 close:4000:bye");
    // 0 is read right after create, 1 in the open handler, 2 straight after close() and 3 in the
    // close handler.
    EXPECT_EQ(eval("table.concat(states, ' ')"), "0 1 2 3");
    EXPECT_EQ(eval("WebSocket.kStateConnecting .. WebSocket.kStateOpen .. WebSocket.kStateClosing .. "
                   "WebSocket.kStateClosed"),
              "0123");
}

TEST_F(WebSocketScript, ErrorsAndBadCalls) {
    // create returns nil and a message here; select(2, ...) passes on the message.
    EXPECT_EQ(eval("select(2, WebSocket:create('http://127.0.0.1/'))"), "not a ws:// or wss:// URL: http://127.0.0.1/");
    EXPECT_EQ(eval("(WebSocket:create('ws://'))"), "nil");
    // A missing argument raises instead of returning nil, so the text comes through eval's error
    // branch.
    EXPECT_NE(eval("WebSocket:create()").find("error in function 'create'"), std::string::npos);
    run("url = 'ws://127.0.0.1:" + std::to_string(varn_test::closedPort()) + "/'");
    // Nothing is pumped during this chunk, so the handlers are in place before the refusal is
    // delivered. The retain keeps the object usable after its close, for the ready state read
    // below.
    run(R"(
        log = {}
        refused = WebSocket:create(url)
        refused:retain()
        ok = refused:registerScriptHandler(function(e) log[#log + 1] = 'error' end, WebSocket.kHandlerError)
        unknown = refused:registerScriptHandler(function() end, 9)
        refused:registerScriptHandler(function(code) log[#log + 1] = 'close:' .. code end, WebSocket.kHandlerClose)
        sent = refused:sendString('x')
        badClose = refused:close(1001)
    )");
    EXPECT_EQ(eval("tostring(ok) .. tostring(unknown) .. tostring(sent) .. tostring(badClose)"), "truefalsefalsefalse");
    ASSERT_TRUE(pumpUntil("#log >= 2"));
    // 1006 is the protocol's code for a connection that ended without a close frame. The error
    // handler runs before the close handler.
    EXPECT_EQ(eval("table.concat(log, ' ')"), "error close:1006");
    EXPECT_EQ(eval("refused:getReadyState()"), "3");
    run("refused:release() refused = nil");
}

TEST_F(WebSocketScript, AHandlerThatRaisesOrDropsItselfLeavesTheHostRunning) {
    run("url = '" + server->url("/hello") + "'");
    // The message handler removes itself while it is running and then raises, so the host must
    // cope with both in one call.
    run(R"(
        calls = 0
        ws = WebSocket:create(url)
        ws:retain()
        ws:registerScriptHandler(function(data)
            calls = calls + 1
            ws:unregisterScriptHandler(WebSocket.kHandlerMessage)
            error('handler failed on ' .. data)
        end, WebSocket.kHandlerMessage)
        ws:registerScriptHandler(function() ws:sendString('second') end, WebSocket.kHandlerOpen)
    )");
    ASSERT_TRUE(pumpUntil("calls >= 1"));
    // The condition itself does the closing: close() is called on each pass until it returns true.
    ASSERT_TRUE(pumpUntil("ws:close()"));
    ASSERT_TRUE(pumpUntil("ws:getReadyState() == WebSocket.kStateClosed"));
    // Read only after the socket has closed, when no later message can raise the count.
    EXPECT_EQ(eval("calls"), "1") << "the echo of 'second' found no handler";
    run("ws:release() ws = nil");
}

TEST_F(WebSocketScript, ClosingTheStateClosesItsSocketsWithoutCallingThem) {
    run("url = '" + server->url("/echo") + "'");
    run(R"(
        opened = false
        ws = WebSocket:create(url)
        ws:registerScriptHandler(function() opened = true ws:sendString('pending') end, WebSocket.kHandlerOpen)
        ws:registerScriptHandler(function() error('no call after the state closed') end, WebSocket.kHandlerMessage)
        ws:registerScriptHandler(function() error('no call after the state closed') end, WebSocket.kHandlerClose)
    )");
    ASSERT_TRUE(pumpUntil("opened"));
    lua()->shutdown();  // the echo may be on its way
    // A new state starts while the old socket may still be closing, so a late event would find a
    // live but unrelated state.
    ASSERT_TRUE(lua()->init());
    run("survivor = 1");
    // Written out because pumpUntil() tests a Lua expression, while this count is held on the C++
    // side.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (engine::WebSocket::liveConnections() > 0 && std::chrono::steady_clock::now() < deadline) {
        engine::waitForMainThreadTasks(10);
        engine::drainMainThreadTasks();
        pool.drain();
    }
    EXPECT_EQ(engine::WebSocket::liveConnections(), 0u) << "the socket closed with its state";
    // Runs tasks queued as the last connection went away, before the new state is checked for
    // damage.
    engine::drainMainThreadTasks();
    EXPECT_EQ(eval("survivor"), "1");
}

}  // namespace
