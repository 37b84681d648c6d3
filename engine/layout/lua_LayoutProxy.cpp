#include <memory>

#include "engine/layout/LayoutProxy.h"
#include "engine/layout/LayoutReader.h"
#include "engine/scene/Node.h"
#include "engine/base/HandlerOwner.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/NestedCalls.h"
#include "engine/script/EngineBindings.h"

namespace engine {
namespace {

using script::ObjectBox;

// Binds a Lua owner table to one read.
// The table is reached through protected calls (its metamethods may raise):
// an error must not unwind through the reader, which would keep this owner
// and its half-done read. The first error is raised once the read is over.
class LuaOwner : public LayoutMemberAssigner, public LayoutSelectorResolver {
public:
    LuaOwner(lua_State* L, int tableIndex) : L_(L), table_(tableIndex) {}

    bool onAssignMember(Ref*, const std::string& name, Node* node) override {
        if (failed_) return false;
        lua_pushcfunction(L_, &setField);
        lua_pushvalue(L_, table_);
        lua_pushlstring(L_, name.data(), name.size());
        script::pushRef(L_, node, &script::classInfo<Node>());
        return protectedCall(3, 0);
    }

    LayoutCallback onResolveCallback(Ref*, const std::string& name) override {
        if (failed_) return {};
        lua_pushcfunction(L_, &getField);
        lua_pushvalue(L_, table_);
        lua_pushlstring(L_, name.data(), name.size());
        if (!protectedCall(2, 1)) return {};
        if (!lua_isfunction(L_, -1)) {
            lua_pop(L_, 1);
            return {};
        }
        // function(...) return f(owner, ...) end
        static const char kBind[] = "local o, f = ... return function(...) return f(o, ...) end";
        if (luaL_loadbuffer(L_, kBind, sizeof kBind - 1, "=layout callback") != 0) {
            lua_pop(L_, 2);
            return {};
        }
        lua_pushvalue(L_, table_);
        lua_pushvalue(L_, -3);
        lua_call(L_, 2, 1);
        const int handler = script::registerHandler(L_, -1);
        lua_pop(L_, 2);
        auto owner = std::make_shared<script::HandlerOwner>(handler);
        return [owner](Node* sender) {
            if (ScriptEngine* engine = script::activeScriptEngine()) {
                engine->executeWithTargetAndArgs(owner->handler(), sender, nullptr);
            }
        };
    }

    // Pushes the first error a metamethod of the table raised, if any.
    bool pushFailure() {
        if (failed_) lua_pushlstring(L_, error_.data(), error_.size());
        return failed_;
    }

private:
    static int setField(lua_State* L) {
        lua_settable(L, 1);
        return 0;
    }
    static int getField(lua_State* L) {
        lua_gettable(L, 1);
        return 1;
    }

    bool protectedCall(int args, int results) {
        if (script::pcallBounded(L_, args, results, 0) == 0) return true;
        const char* message = lua_tostring(L_, -1);
        error_ = message ? message : "an error object that is not a string";
        failed_ = true;
        lua_pop(L_, 1);
        return false;
    }

    lua_State* L_;
    int table_;
    bool failed_ = false;
    std::string error_;
};

template <class T>
T* objectAt(lua_State* L, int index) {
    const ObjectBox* box = script::toBox(L, index);
    if (!box) return nullptr;
    return static_cast<T*>(static_cast<Ref*>(script::castBox(box, &script::classInfo<T>())));
}

// Pushes the root read (or nil); -1 with an error message pushed instead
// when the owner table raised (raised by the caller, once every local here
// is gone).
int readWithOwner(lua_State* L) {
    static const char kMessage[] = "#ferror in function 'readCCBFromFile'.";
    script::Failure failure;
    const int top = lua_gettop(L);
    const ObjectBox* self = script::toBox(L, 1);
    if (!self || !self->cls->derivesFrom(&script::classInfo<LayoutProxy>())) {
        failure = {1, "LayoutProxy"};
    } else if (!lua_isstring(L, 2)) {
        failure = {2, "string"};
    } else if (!lua_isnoneornil(L, 3) && !objectAt<LayoutReader>(L, 3)) {
        failure = {3, "LayoutReader"};
    } else if (!lua_isnoneornil(L, 4) && !lua_istable(L, 4)) {
        failure = {4, "table"};
    } else if (top > 4) {
        failure = {5, "no value"};
    }
    if (failure.narg) script::raiseArgumentError(L, kMessage, failure);
    auto* proxy = objectAt<LayoutProxy>(L, 1);
    if (!proxy) return luaL_error(L, "invalid 'self' in function 'readCCBFromFile'");

    RefPtr<LayoutReader> reader(lua_isnoneornil(L, 3) ? proxy->createCCBReader() : objectAt<LayoutReader>(L, 3));
    if (!reader) {
        lua_pushnil(L);
        return 1;
    }
    const std::string file = lua_tostring(L, 2);
    Node* root = nullptr;
    if (lua_istable(L, 4)) {
        LuaOwner owner(L, 4);
        LayoutMemberAssigner* oldAssigner = reader->getMemberAssigner();
        LayoutSelectorResolver* oldResolver = reader->getSelectorResolver();
        reader->setMemberAssigner(&owner);
        reader->setSelectorResolver(&owner);
        root = reader->readNodeGraphFromFile(file);
        reader->setMemberAssigner(oldAssigner);
        reader->setSelectorResolver(oldResolver);
        if (owner.pushFailure()) return -1;
    } else {
        root = reader->readNodeGraphFromFile(file);
    }
    script::pushRef(L, root, &script::classInfo<Node>());
    return 1;
}

int readCCBFromFile(lua_State* L) {
    const int results = readWithOwner(L);
    return results < 0 ? lua_error(L) : results;
}

}  // namespace

/// LayoutProxy: reads layout files for scripts.
///   readCCBFromFile: (file [, reader [, owner table]]) → the root node or nil. With an owner
///     table, "assign owner NAME" sets owner[NAME] to the node and each owner callback calls
///     owner[NAME](owner, sender); a callback whose function the table lacks is reported by
///     the reader and left out; an error raised by the table's metamethods is raised once
///     the read is over.
void script::bindLayoutProxy(lua_State* L) {
    script::Module(L).klass<LayoutProxy>("LayoutProxy").base<Ref>()
        .fn("create", &LayoutProxy::create)
        .fn("createCCBReader", &LayoutProxy::createCCBReader)
        .cfunction("readCCBFromFile", &readCCBFromFile, "file [, LayoutReader [, table]]", "Node or nil");
}

}  // namespace engine
