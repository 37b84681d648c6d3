#include "engine/script/EngineBindings.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/base/Log.h"
#include "engine/network/WebSocket.h"
#include "engine/base/HandlerOwner.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaEngine.h"

namespace engine::script {

namespace {

enum HandlerKind { kOpen = 0, kMessage = 1, kClose = 2, kError = 3 };

// A socket that is its own delegate and owns the scripts' handlers.
class ScriptWebSocket : public WebSocket, public WebSocket::Delegate {
public:
    static std::tuple<ScriptWebSocket*, std::optional<std::string>> create(
        const std::string& url, std::optional<std::vector<std::string>> protocols) {
        auto* socket = new ScriptWebSocket();
        std::string error;
        if (!socket->init(socket, url, protocols.value_or(std::vector<std::string>()), &error)) {
            socket->release();
            return {nullptr, error};
        }
        // The reference of new stays until the close handler has run.
        socket->holdsItself_ = true;
        liveSockets().push_back(socket);
        return {socket, std::nullopt};
    }

    ~ScriptWebSocket() override { forget(); }

    // The state that made the sockets is closing: they close and call no
    // handler again (the handlers name nothing from now on).
    static void closeAll() {
        std::vector<ScriptWebSocket*> sockets = liveSockets();
        for (ScriptWebSocket* socket : sockets) {
            socket->setDelegate(nullptr);
            socket->close();
            socket->forget();
            socket->dropSelf();
        }
    }

    bool registerHandler(Handler handler, int kind) {
        if (kind < kOpen || kind > kError) {
            if (ScriptEngine* engine = activeScriptEngine()) engine->releaseHandler(handler.id);
            log("WebSocket:registerScriptHandler: unknown handler kind %d", kind);
            return false;
        }
        handlers_[kind] = HandlerOwner::share(handler);
        return true;
    }
    void unregisterHandler(int kind) { handlers_.erase(kind); }

    void onOpen(WebSocket*) override { call(kOpen, [](LuaStack*) { return 0; }); }
    void onMessage(WebSocket*, const std::string& data, bool binary) override {
        call(kMessage, [&](LuaStack* stack) {
            lua_State* L = stack->getLuaState();
            lua_pushlstring(L, data.data(), data.size());
            lua_pushboolean(L, binary);
            return 2;
        });
    }
    void onClose(WebSocket*, int code, const std::string& reason) override {
        call(kClose, [&](LuaStack* stack) {
            lua_State* L = stack->getLuaState();
            lua_pushinteger(L, code);
            lua_pushlstring(L, reason.data(), reason.size());
            return 2;
        });
        forget();
        dropSelf();  // the delivery holds the socket until it returns
    }
    void onError(WebSocket*, const std::string& error) override {
        call(kError, [&](LuaStack* stack) {
            lua_pushlstring(stack->getLuaState(), error.data(), error.size());
            return 1;
        });
    }

private:
    ScriptWebSocket() = default;

    // Main thread only, like the Lua state.
    static std::vector<ScriptWebSocket*>& liveSockets() {
        static std::vector<ScriptWebSocket*> sockets;
        return sockets;
    }
    void forget() {
        auto& sockets = liveSockets();
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (sockets[i] == this) {
                sockets.erase(sockets.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }
    void dropSelf() {
        if (!holdsItself_) return;
        holdsItself_ = false;
        release();
    }

    template <class Push>
    void call(int kind, Push push) {
        auto it = handlers_.find(kind);
        if (it == handlers_.end()) return;
        std::shared_ptr<HandlerOwner> owned = it->second;  // the handler may unregister itself
        LuaEngine* engine = LuaEngine::existingEngine();
        if (!engine || !engine->getLuaStack()) return;
        LuaStack* stack = engine->getLuaStack();
        stack->callHandler(owned->handler(), [&](lua_State*) { return push(stack); });
    }

    std::map<int, std::shared_ptr<HandlerOwner>> handlers_;
    bool holdsItself_ = false;
};

// Closes the state's sockets when the state closes (its __gc runs in lua_close).
int closeSocketsOfState(lua_State*) {
    ScriptWebSocket::closeAll();
    return 0;
}

const char kSocketsGuard[] = "varn.websocket.guard";

}  // namespace

/// WebSocket: a WebSocket client. A socket keeps itself alive until its close handler has
/// run; its handlers go with it. When the Lua state closes (shutdown, script reload)
/// its sockets close and call no handler again.
///   create: (url [, protocols]); nil and the reason for a URL it cannot use.
///   registerScriptHandler: (function, kind): kHandlerOpen function(), kHandlerMessage
///     function(data, isBinary), kHandlerClose function(code, reason), kHandlerError
///     function(error).
///   sendString, sendBinary: false unless open.
///   close: ([code [, reason]]); false for a bad code or reason.
///   getReadyState: kStateConnecting .. kStateClosed.
void bindWebSocket(lua_State* L) {
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, closeSocketsOfState);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kSocketsGuard);

    Module(L).klass<ScriptWebSocket>("WebSocket").base<Ref>()
        .fn("create", &ScriptWebSocket::create)
        .constant("kHandlerOpen", kOpen)
        .constant("kHandlerMessage", kMessage)
        .constant("kHandlerClose", kClose)
        .constant("kHandlerError", kError)
        .constant("kStateConnecting", static_cast<int>(WebSocket::State::Connecting))
        .constant("kStateOpen", static_cast<int>(WebSocket::State::Open))
        .constant("kStateClosing", static_cast<int>(WebSocket::State::Closing))
        .constant("kStateClosed", static_cast<int>(WebSocket::State::Closed))
        .method("registerScriptHandler",
                [](ScriptWebSocket* self, Handler handler, int kind) { return self->registerHandler(handler, kind); })
        .method("unregisterScriptHandler", [](ScriptWebSocket* self, int kind) { self->unregisterHandler(kind); })
        .method("sendString", [](ScriptWebSocket* self, const std::string& text) { return self->send(text); })
        .method("sendBinary", [](ScriptWebSocket* self, const std::string& bytes) {
            return self->sendBinary(bytes.data(), bytes.size());
        })
        .method("close", [](ScriptWebSocket* self, std::optional<int> code, std::optional<std::string> reason) {
            return self->close(code.value_or(1000), reason.value_or(std::string()));
        })
        .method("getReadyState", [](ScriptWebSocket* self) { return static_cast<int>(self->getReadyState()); })
        .method("getUrl", [](ScriptWebSocket* self) { return self->getUrl(); });
}

}  // namespace engine::script
