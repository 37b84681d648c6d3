#include "engine/script/LuaBinding.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "engine/script/ScriptState.h"

namespace engine::script {

namespace {

constexpr uint64_t kBoxMagic = ObjectBox::kMagic;

// The recorder of the registrations, while the script reference is made.
ReferenceRecorder* gRecorder = nullptr;

// Registry keys (their addresses are the keys).
char kStateKey;
char kOverloadMetatableKey;
// Looked up in the metatable of a class table, where it holds the ClassInfo, and not in the
// registry.
char kClassMarkerKey;

std::vector<ScriptState*>& liveStates() {
    static std::vector<ScriptState*> states;
    return states;
}

std::unordered_map<std::type_index, ClassInfo*>& nativeTypes() {
    static std::unordered_map<std::type_index, ClassInfo*> types;
    return types;
}

std::map<std::string, ClassInfo*>& classesByName() {
    static std::map<std::string, ClassInfo*> classes;
    return classes;
}


// A destroyed object's userdata stays, with a null pointer, for as long as
// scripts hold it; its registry slot is dropped at the next safe point.
// No Lua call happens here: objects may die anywhere, even while a state
// is closing.
void onRefDestroyed(Ref* object) {
    for (ScriptState* st : liveStates()) {
        auto it = st->tracked.find(object);
        if (it == st->tracked.end()) continue;
        it->second.box->ptr = nullptr;
        st->pendingUnrefs.push_back(it->second.ref);
        // Without this a new object at the same address would be given the dead object's userdata.
        st->tracked.erase(it);
        if (object->scriptRef > 0) --object->scriptRef;
    }
}

// The pending slots are the ones onRefDestroyed could not free itself; pushRef calls this before
// it looks up or creates a userdata.
void flushPending(lua_State* L, ScriptState* st) {
    if (st->pendingUnrefs.empty()) return;
    std::vector<int> refs;
    refs.swap(st->pendingUnrefs);
    for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

// Objects may outlive the state, so their counts of tracking states are lowered before the table
// goes. The cache is cleared as well, since it would otherwise point at the deleted ScriptState.
void detach(ScriptState* st) {
    for (auto& entry : st->tracked) {
        if (entry.first->scriptRef > 0) --entry.first->scriptRef;
    }
    st->tracked.clear();
    auto& states = liveStates();
    states.erase(std::remove(states.begin(), states.end(), st), states.end());
    if (g_cachedState == st) {
        g_cachedStateL = nullptr;
        g_cachedState = nullptr;
    }
    delete st;
}

// The sentinel's collector runs when the state closes.
int sentinelGc(lua_State* L) {
    auto** slot = static_cast<ScriptState**>(lua_touserdata(L, 1));
    if (slot && *slot) {
        detach(*slot);
        *slot = nullptr;
    }
    // Mark the state as closing: later look-ups give null instead of
    // building new bookkeeping that nothing would free.
    lua_pushlightuserdata(L, &kStateKey);
    // False, unlike a missing value, tells scriptStateLookup not to create a new ScriptState.
    lua_pushboolean(L, 0);
    lua_rawset(L, LUA_REGISTRYINDEX);
    g_cachedStateL = nullptr;
    g_cachedState = nullptr;
    return 0;
}

// Destroys the value but frees no memory: the value lies in the userdata block, which Lua frees.
// The pointer is cleared so that a second run does nothing.
int valueGc(lua_State* L) {
    auto* box = static_cast<ObjectBox*>(lua_touserdata(L, 1));
    if (box && box->magic == kBoxMagic && box->ptr && box->cls && box->cls->destroyValue) {
        box->cls->destroyValue(box->ptr);
        box->ptr = nullptr;
    }
    return 0;
}

int boxToString(lua_State* L) {
    ObjectBox* box = toBox(L, 1);
    if (!box) {
        lua_pushstring(L, "userdata");
    } else if (!box->ptr) {
        lua_pushfstring(L, "%s: (destroyed)", box->cls->name.c_str());
    } else {
        lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), box->ptr);
    }
    return 1;
}

// __index of instances of classes with fields: the field getters first,
// then the class table. Upvalues: getters, class table.
int fieldIndex(lua_State* L) {
    // Argument 1 is the instance and 2 the key. The getter table is read raw but the class table
    // is not, so methods of base classes are found through its __index.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    return 1;
}

// __newindex of instances with fields. Upvalue: setters.
int fieldNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isfunction(L, -1)) {
        return luaL_error(L, "no field '%s' to set", lua_isstring(L, 2) ? lua_tostring(L, 2) : "?");
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    return 0;
}

// Class(...) is Class:new(...).
int classCall(lua_State* L) {
    // For Class(3, 4) the stack goes from class, 3, 4 to new, class, 3, 4, so the class is passed
    // as the first of three arguments. The look-up also finds a 'new' inherited from a base.
    lua_getfield(L, 1, "new");
    if (!lua_isfunction(L, -1)) return luaL_error(L, "this class has no 'new'");
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The functions sharing one name in one class table. It is built inside a userdata that the
// dispatch closure keeps as its upvalue.
struct OverloadSet {
    std::string name;
    std::vector<std::unique_ptr<Variant>> variants;
};

int overloadGc(lua_State* L) {
    static_cast<OverloadSet*>(lua_touserdata(L, 1))->~OverloadSet();
    return 0;
}

const char* typeNameAt(lua_State* L, int index) {
    if (ObjectBox* box = toBox(L, index)) return box->cls->name.c_str();
    if (const ClassInfo* cls = toClassTable(L, index)) {
        lua_pushfstring(L, "class %s", cls->name.c_str());
        return lua_tostring(L, -1);  // stays on the stack until the error is raised
    }
    return lua_typename(L, lua_type(L, index));
}

// The error of a call whose result says it failed (an invalid self, a refusal).
[[noreturn]] __attribute__((noinline)) void raiseCallError(lua_State* L, const OverloadSet* set, int results) {
    if (results == Variant::kInvalidSelf) {
        lua_pushfstring(L, "invalid 'self' in function '%s'", set->name.c_str());
    } else {
        lua_pushfstring(L, "error in function '%s': %s", set->name.c_str(), lua_tostring(L, -1));
    }
    lua_error(L);
    __builtin_unreachable();
}

// The report of a call no overload accepted: the first-registered one's
// failure (kept apart from the dispatch, whose frame stays small).
[[noreturn]] __attribute__((noinline)) void raiseMismatch(lua_State* L, const OverloadSet* set) {
    Failure firstFailure;
    set->variants[0]->check(L, &firstFailure);
    // A nil too many most likely stands for a value that was meant to be
    // there: the earliest overload that expects one at that place reports.
    if (firstFailure.extra && lua_isnil(L, firstFailure.narg)) {
        for (size_t i = 0; i < set->variants.size(); ++i) {
            Failure f;
            if (!set->variants[i]->check(L, &f) && !f.extra && f.narg == firstFailure.narg) {
                firstFailure = f;
                break;
            }
        }
    }
    char message[160];
    std::snprintf(message, sizeof message, "#ferror in function '%s'.", set->name.c_str());
    if (firstFailure.instanceForClass) {
        const char* cls = typeNameAt(L, 1);
        lua_pushfstring(L,
                        "%s\n     argument #1 is a '%s' object, but '%s' is a function of the class: "
                        "call it as %s:%s(...).\n",
                        message + 2, cls, set->name.c_str(), firstFailure.expected, set->name.c_str());
        lua_error(L);
    }
    raiseArgumentError(L, message, firstFailure);
}

// Only trivially destructible locals live in the frames that raise a Lua
// error (the error unwinds them).
int dispatch(lua_State* L) {
    const auto* set = static_cast<const OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int count = lua_gettop(L);
    for (size_t i = set->variants.size(); i-- > 0;) {
        const Variant& variant = *set->variants[i];
        if (!variant.takes(count)) continue;
        Failure f;
        const int results = variant.tryCall(L, count, &f);
        if (results >= 0) return results;
        if (results != Variant::kRejected) raiseCallError(L, set, results);
    }
    raiseMismatch(L, set);
}

bool classDeclared(ScriptState* st, const ClassInfo* cls) { return st->metatables.count(cls) != 0; }

// The instance metatable of the nearest declared class in `cls`'s chain.
// A class's own metatable never changes on a state: the last one found is
// kept in the class for the next push on that state.
int metatableRefFor(ScriptState* st, const ClassInfo* cls) {
    if (cls->metatableState == st->id) return cls->metatableRef;
    for (const ClassInfo* c = cls; c; c = c->base) {
        auto it = st->metatables.find(c);
        if (it == st->metatables.end()) continue;
        if (c == cls) {
            cls->metatableState = st->id;
            cls->metatableRef = it->second;
        }
        return it->second;
    }
    return st->genericMetatable;
}

// The most specific registered class of the object that is declared on
// this state and at least as specific as `cls`.
const ClassInfo* bestClassFor(ScriptState* st, Ref* object, const ClassInfo* cls) {
    auto& types = nativeTypes();
    // typeid gives the object's dynamic type, and just that type is looked up: an object of an
    // unregistered subclass keeps the class the caller named.
    auto it = types.find(std::type_index(typeid(*object)));
    if (it != types.end() && it->second != cls && classDeclared(st, it->second) && it->second->derivesFrom(cls)) {
        return it->second;
    }
    return cls;
}

// One block holds the box and the extra bytes behind it. The box is filled in before it gets its
// metatable, and the userdata is left on the stack.
ObjectBox* newBox(lua_State* L, ScriptState* st, void* ptr, const ClassInfo* cls, size_t extra) {
    auto* box = static_cast<ObjectBox*>(lua_newuserdata(L, sizeof(ObjectBox) + extra));
    box->magic = kBoxMagic;
    box->ptr = ptr;
    box->cls = cls;
    lua_rawgeti(L, LUA_REGISTRYINDEX, metatableRefFor(st, cls));
    lua_setmetatable(L, -2);
    return box;
}

// tolua.type(value) → the script class name or the Lua type name.
int toluaType(lua_State* L) {
    if (ObjectBox* box = toBox(L, 1)) {
        lua_pushstring(L, box->cls->name.c_str());
    } else {
        lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
    }
    return 1;
}

// tolua.isnull(value) → true for nil and for objects that are gone.
int toluaIsNull(lua_State* L) {
    ObjectBox* box = toBox(L, 1);
    lua_pushboolean(L, lua_isnoneornil(L, 1) || (box && !box->ptr));
    return 1;
}

// tolua.cast(object, "Class") → the same object seen as Class, or nil when
// it is not one (checked against the native type).
int toluaCast(lua_State* L) {
    // Named here: a helper reached through the tolua table has no name Lua
    // could give in luaL_checkstring's report.
    if (!lua_isstring(L, 2)) {
        lua_pushfstring(L, "error in function 'tolua.cast'.\n     argument #2 is '%s'; 'string' expected.\n",
                        luaL_typename(L, 2));
        return lua_error(L);
    }
    ObjectBox* box = toBox(L, 1);
    const ClassInfo* target = findClass(lua_tostring(L, 2));
    if (!box || !box->ptr || !target) {
        lua_pushnil(L);
        return 1;
    }
    if (box->cls->isRef && target->isRef) {
        Ref* object = static_cast<Ref*>(box->ptr);
        bool ok = target->isInstance ? target->isInstance(object) : box->cls->derivesFrom(target);
        if (!ok) {
            lua_pushnil(L);
            return 1;
        }
        ScriptState* st = scriptState(L);
        if (st && box->cls != target && target->derivesFrom(box->cls) && classDeclared(st, target)) {
            box->cls = target;
            lua_rawgeti(L, LUA_REGISTRYINDEX, metatableRefFor(st, target));
            lua_setmetatable(L, 1);
        }
        lua_pushvalue(L, 1);
        return 1;
    }
    if (castBox(box, target)) {
        lua_pushvalue(L, 1);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

/// LuaBinding: the tolua helpers every state has, for the objects of the bound classes.
///   tolua.type: the script class name of an object, or the Lua type name of another value.
///   tolua.isnull: true for nil and for an object whose native object is gone.
///   tolua.cast: the same object seen as the named class, or nil when it is not one
///     (checked against the native type).
void openToluaHelpers(lua_State* L) {
    if (gRecorder) {
        const char* helpers[][3] = {{"tolua.type", "any", "string"},
                                    {"tolua.isnull", "any", "boolean"},
                                    {"tolua.cast", "object, string", "object?"}};
        for (const auto& helper : helpers) {
            MemberRecord record = MemberRecord::of(MemberRecord::Kind::Global, helper[0]);
            record.argumentText = helper[1];
            record.resultText = helper[2];
            recordMember(std::move(record), __FILE__);
        }
    }
    lua_getglobal(L, "tolua");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setglobal(L, "tolua");
    }
    lua_pushcfunction(L, toluaType);
    lua_setfield(L, -2, "type");
    lua_pushcfunction(L, toluaIsNull);
    lua_setfield(L, -2, "isnull");
    lua_pushcfunction(L, toluaCast);
    lua_setfield(L, -2, "cast");
    lua_pop(L, 1);
}

ScriptState* createState(lua_State* L) {
    static uint64_t lastId = 0;
    auto* st = new ScriptState();
    st->id = ++lastId;
    liveStates().push_back(st);
    Ref::setDestroyedHook(&onRefDestroyed);

    lua_pushlightuserdata(L, &kStateKey);
    lua_pushlightuserdata(L, st);
    lua_rawset(L, LUA_REGISTRYINDEX);

    // The sentinel lives as long as the state and drops the bookkeeping.
    auto** slot = static_cast<ScriptState**>(lua_newuserdata(L, sizeof(ScriptState*)));
    *slot = st;
    lua_newtable(L);
    lua_pushcfunction(L, sentinelGc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);
    lua_pushcfunction(L, boxToString);
    lua_setfield(L, -2, "__tostring");
    st->genericMetatable = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, &kOverloadMetatableKey);
    lua_newtable(L);
    lua_pushcfunction(L, overloadGc);
    lua_setfield(L, -2, "__gc");
    lua_rawset(L, LUA_REGISTRYINDEX);

    openToluaHelpers(L);
    return st;
}

}  // namespace

// A single remembered pair of thread and state. detach and sentinelGc clear it, so it does not
// outlive the ScriptState.
lua_State* g_cachedStateL = nullptr;
ScriptState* g_cachedState = nullptr;

// The registry value has three meanings: a light userdata is the ScriptState, false means the
// state is closing, and nil means first use, which creates one.
ScriptState* scriptStateLookup(lua_State* L) {
    lua_pushlightuserdata(L, &kStateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    ScriptState* st = nullptr;
    if (lua_islightuserdata(L, -1)) {
        st = static_cast<ScriptState*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
    } else if (lua_isboolean(L, -1)) {
        lua_pop(L, 1);
        return nullptr;  // closing
    } else {
        lua_pop(L, 1);
        st = createState(L);
    }
    // Only a main thread is cached: its address is not reused while the
    // state lives, whereas a collected coroutine's may come back as a
    // thread of another state.
    bool mainThread = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    if (mainThread) {
        g_cachedStateL = L;
        g_cachedState = st;
    }
    return st;
}

void attachState(lua_State* L) { scriptState(L); }

size_t trackedObjectCount(lua_State* L) {
    ScriptState* st = scriptState(L);
    return st ? st->tracked.size() : 0;
}

bool ClassInfo::derivesFrom(const ClassInfo* other) const {
    for (const ClassInfo* c = this; c; c = c->base) {
        if (c == other) return true;
    }
    return false;
}

const ClassInfo* findClass(const std::string& name) {
    auto& classes = classesByName();
    auto it = classes.find(name);
    return it == classes.end() ? nullptr : it->second;
}

void* castBox(const ObjectBox* box, const ClassInfo* target) {
    if (!box->ptr) return nullptr;
    if (box->cls->isValue) return box->cls == target ? box->ptr : nullptr;
    // A Ref box keeps the Ref address whatever the target, so the caller gets a Ref pointer and
    // not one adjusted to the target class.
    if (box->cls->isRef) return box->cls->derivesFrom(target) ? box->ptr : nullptr;
    // Where the class supplies current, the address is asked for at each use and the stored one is
    // just tested for null.
    void* p = box->cls->current ? box->cls->current() : box->ptr;
    if (!p) return nullptr;
    // Each step converts the pointer to the next base, which may lie at another address inside the
    // object. From C by way of B to A, C's upcast runs first and then B's; a chain that ends
    // before the target gives null.
    for (const ClassInfo* c = box->cls; c != target; c = c->base) {
        if (!c || !c->base || !c->upcast) return nullptr;
        p = c->upcast(p);
    }
    return p;
}

bool isOwnClassTable(lua_State* L, int index, const ClassInfo* cls) {
    // A live class table's address is no other value's while its state lives.
    return L == g_cachedStateL && g_cachedState && cls->classTableState == g_cachedState->id &&
           lua_topointer(L, index) == cls->classTable;
}

const ClassInfo* toClassTable(lua_State* L, int index) {
    if (!lua_istable(L, index) || !lua_getmetatable(L, index)) return nullptr;
    lua_pushlightuserdata(L, &kClassMarkerKey);
    lua_rawget(L, -2);
    const ClassInfo* cls = lua_islightuserdata(L, -1) ? static_cast<const ClassInfo*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 2);
    return cls;
}

void pushRef(lua_State* L, Ref* object, const ClassInfo* cls) {
    ScriptState* st = object ? scriptState(L) : nullptr;
    if (!st) {
        lua_pushnil(L);
        return;
    }
    flushPending(L, st);
    auto it = st->tracked.find(object);
    if (it != st->tracked.end()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, it->second.ref);
        ObjectBox* box = it->second.box;
        // A push under a more specific class upgrades the userdata.
        if (cls != box->cls && cls->derivesFrom(box->cls) && classDeclared(st, cls)) {
            box->cls = cls;
            lua_rawgeti(L, LUA_REGISTRYINDEX, metatableRefFor(st, cls));
            lua_setmetatable(L, -2);
        }
        return;
    }
    // Making the userdata may run a collection step, and with it a script's
    // __gc that pushes this same object: the box starts empty, and the
    // look-up that decides whether it is the object's one box comes after
    // every allocation that can collect. An empty box is harmless if the
    // registry reference below fails for want of memory.
    const ClassInfo* best = bestClassFor(st, object, cls);
    ObjectBox* box = newBox(L, st, nullptr, best, 0);
    lua_pushvalue(L, -1);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);  // grows a table; never collects
    auto placed = st->tracked.emplace(object, ScriptState::Tracked{ref, box});
    if (!placed.second) {
        // A finalizer pushed it meanwhile: that userdata is the object's.
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
        lua_pop(L, 1);
        lua_rawgeti(L, LUA_REGISTRYINDEX, placed.first->second.ref);
        return;
    }
    box->ptr = object;
    ++object->scriptRef;
}

void pushRefByName(lua_State* L, Ref* object, const char* typeName) {
    const ClassInfo* cls = typeName ? findClass(typeName) : nullptr;
    if (!cls || !cls->isRef) cls = &classInfo<Ref>();
    pushRef(L, object, cls);
}

void pushPlain(lua_State* L, void* object, const ClassInfo* cls) {
    ScriptState* st = object ? scriptState(L) : nullptr;
    if (!st) {
        lua_pushnil(L);
        return;
    }
    // Nothing is tracked here, so pushing the same object twice gives two userdata.
    newBox(L, st, object, cls, 0);
}

// Returns raw memory right behind the box. The caller has to construct the value there, since
// valueGc will destroy whatever ptr names.
void* pushValueStorage(lua_State* L, const ClassInfo* cls, size_t size) {
    ScriptState* st = scriptState(L);
    ObjectBox* box = nullptr;
    if (st) {
        box = newBox(L, st, nullptr, cls, size);
    } else {
        // The state is closing: a bare box that still frees its copy.
        box = static_cast<ObjectBox*>(lua_newuserdata(L, sizeof(ObjectBox) + size));
        box->magic = kBoxMagic;
        box->cls = cls;
        lua_newtable(L);
        lua_pushcfunction(L, valueGc);
        lua_setfield(L, -2, "__gc");
        lua_setmetatable(L, -2);
    }
    box->ptr = reinterpret_cast<unsigned char*>(box) + sizeof(ObjectBox);
    return box->ptr;
}

void registerNativeType(const std::type_index& type, ClassInfo* cls) { nativeTypes()[type] = cls; }

void pushClassTable(lua_State* L, const ClassInfo* cls) {
    ScriptState* st = scriptState(L);
    if (st) {
        auto it = st->classTables.find(cls);
        if (it != st->classTables.end()) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
            return;
        }
    }
    lua_pushnil(L);
}

void setInstanceMetamethod(lua_State* L, const ClassInfo* cls, const char* name, lua_CFunction fn) {
    ScriptState* st = scriptState(L);
    if (!st) return;
    auto it = st->metatables.find(cls);
    // The class has to be declared on this state first; otherwise nothing is set.
    if (it == st->metatables.end()) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
    lua_pushcfunction(L, fn);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

void declareClass(lua_State* L, ClassInfo* cls) {
    ScriptState* st = scriptState(L);
    if (!st) {
        lua_pushnil(L);
        return;
    }
    classesByName().emplace(cls->name, cls);
    auto it = st->classTables.find(cls);
    if (it != st->classTables.end()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
        return;
    }
    // Class table with its metatable (marker, base look-up, Class(...)).
    lua_newtable(L);
    int table = lua_gettop(L);
    lua_newtable(L);
    lua_pushlightuserdata(L, &kClassMarkerKey);
    lua_pushlightuserdata(L, cls);
    lua_rawset(L, -3);
    lua_pushcfunction(L, classCall);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, table);

    // Instance metatable: methods come from the class table; classes with
    // fields (value types) look their fields up first.
    lua_newtable(L);
    int mt = lua_gettop(L);
    if (cls->isValue) {
        lua_newtable(L);  // getters
        lua_pushvalue(L, table);
        lua_pushcclosure(L, fieldIndex, 2);
        lua_setfield(L, mt, "__index");
        lua_newtable(L);  // setters
        lua_pushcclosure(L, fieldNewIndex, 1);
        lua_setfield(L, mt, "__newindex");
        if (cls->destroyValue) {
            lua_pushcfunction(L, valueGc);
            lua_setfield(L, mt, "__gc");
        }
    } else {
        lua_pushvalue(L, table);
        lua_setfield(L, mt, "__index");
    }
    lua_pushcfunction(L, boxToString);
    lua_setfield(L, mt, "__tostring");
    st->metatables[cls] = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_pushvalue(L, table);
    st->classTables[cls] = luaL_ref(L, LUA_REGISTRYINDEX);
    cls->classTableState = st->id;
    cls->classTable = lua_topointer(L, table);
    lua_pushvalue(L, table);
    lua_setglobal(L, cls->name.c_str());
    if (cls->base) setClassBase(L, cls, cls->base);
}

void setClassBase(lua_State* L, ClassInfo* cls, const ClassInfo* base) {
    // Stored in the ClassInfo, which the states share, even if this state has no tables to link;
    // derivesFrom and castBox follow it.
    cls->base = base;
    ScriptState* st = scriptState(L);
    if (!st) return;
    auto self = st->classTables.find(cls);
    auto parent = st->classTables.find(base);
    if (self == st->classTables.end() || parent == st->classTables.end()) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, self->second);
    lua_getmetatable(L, -1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, parent->second);
    // The class table's metatable gets the parent's table as __index, so a method missing in the
    // class is looked up in each linked ancestor in turn.
    lua_setfield(L, -2, "__index");
    lua_pop(L, 2);
}

void addVariant(lua_State* L, int tableIndex, const char* name, std::unique_ptr<Variant> variant) {
    lua_getfield(L, tableIndex, name);
    OverloadSet* set = nullptr;
    if (lua_tocfunction(L, -1) == dispatch && lua_getupvalue(L, -1, 1)) {
        set = static_cast<OverloadSet*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
    }
    // Only the table's own entry counts: a base class's function of the
    // same name is not an overload of this one.
    if (set) {
        lua_pushstring(L, name);
        lua_rawget(L, tableIndex);
        bool own = lua_rawequal(L, -1, -2);
        lua_pop(L, 1);
        if (!own) set = nullptr;
    }
    lua_pop(L, 1);
    if (!set) {
        void* memory = lua_newuserdata(L, sizeof(OverloadSet));
        set = new (memory) OverloadSet();
        set->name = name;
        lua_pushlightuserdata(L, &kOverloadMetatableKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_setmetatable(L, -2);
        lua_pushcclosure(L, dispatch, 1);
        // Class(...) calls the class's own `new` straight away (a class
        // that inherits its `new` goes through classCall).
        if (std::strcmp(name, "new") == 0 && toClassTable(L, tableIndex) && lua_getmetatable(L, tableIndex)) {
            lua_pushvalue(L, -2);
            lua_setfield(L, -2, "__call");
            lua_pop(L, 1);
        }
        lua_pushstring(L, name);
        lua_insert(L, -2);
        lua_rawset(L, tableIndex);
    }
    set->variants.push_back(std::move(variant));
}

void raiseArgumentError(lua_State* L, const char* message, const Failure& failure) {
    if (message[0] == '#' && message[1] == 'f') {
        // One form for every mismatch; a surplus argument expects 'no value'.
        lua_pushfstring(L, "%s\n     argument #%d is '%s'; '%s' expected.\n", message + 2, failure.narg,
                        typeNameAt(L, failure.narg), failure.expected);
    } else {
        lua_pushstring(L, message);
    }
    lua_error(L);
    __builtin_unreachable();
}

namespace detail {

void addField(lua_State* L, const ClassInfo* cls, const char* name, lua_CFunction getter, lua_CFunction setter,
              const void* member, size_t memberSize) {
    ScriptState* st = scriptState(L);
    if (!st) return;
    auto it = st->metatables.find(cls);
    if (it == st->metatables.end()) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
    int mt = lua_gettop(L);
    // Pass 0 adds the getter to upvalue 1 of __index, pass 1 the setter to that of __newindex.
    // Classes that are not value types have no such closures from declareClass and are skipped.
    for (int pass = 0; pass < 2; ++pass) {
        lua_getfield(L, mt, pass == 0 ? "__index" : "__newindex");
        if (!lua_iscfunction(L, -1) || !lua_getupvalue(L, -1, 1)) {
            lua_pop(L, 1);
            continue;
        }
        lua_pushstring(L, name);
        // The member is copied byte by byte into the closure's upvalue, so it has to be trivially
        // copyable, as a pointer to member is.
        std::memcpy(lua_newuserdata(L, memberSize), member, memberSize);
        lua_pushcclosure(L, pass == 0 ? getter : setter, 1);
        lua_rawset(L, -3);
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
}

}  // namespace detail

Module::Module(lua_State* L) : L_(L) { attachState(L); }

Module& Module::constant(const char* name, lua_Number value, const char* file) {
    lua_pushnumber(L_, value);
    lua_setglobal(L_, name);
    if (referenceRecorder()) {
        MemberRecord record = MemberRecord::of(MemberRecord::Kind::GlobalConstant, name);
        record.resultText = numberText(value);
        recordMember(std::move(record), file);
    }
    return *this;
}

Module& Module::constant(const char* name, const char* value, const char* file) {
    lua_pushstring(L_, value);
    lua_setglobal(L_, name);
    if (referenceRecorder()) {
        MemberRecord record = MemberRecord::of(MemberRecord::Kind::GlobalConstant, name);
        record.resultText = std::string("\"") + value + "\"";
        recordMember(std::move(record), file);
    }
    return *this;
}

void setReferenceRecorder(ReferenceRecorder* recorder) { gRecorder = recorder; }
ReferenceRecorder* referenceRecorder() { return gRecorder; }

std::string sourcePath(const char* file) {
    // Every file is compiled from the same folder, so all of them name the
    // source root alike: as this file's name does, less its own part.
    static const std::string root = [] {
        const std::string self = __FILE__;
        const std::string tail = "engine/script/LuaBinding.cpp";
        return self.size() >= tail.size() && self.compare(self.size() - tail.size(), tail.size(), tail) == 0
                   ? self.substr(0, self.size() - tail.size())
                   : std::string();
    }();
    const std::string path = file ? file : "";
    return !root.empty() && path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : path;
}

void recordMember(MemberRecord record, const char* file) {
    if (!gRecorder) return;
    record.file = sourcePath(file);
    gRecorder->members.push_back(std::move(record));
}

std::string numberText(lua_Number value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.14g", value);
    return text;
}

}  // namespace engine::script
