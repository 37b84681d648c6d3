#pragma once
// The typed binding helper. A script class is declared once, with its script
// name, its base and a list of functions; the native signatures drive the
// argument checks, conversions and result pushes:
//
//   script::Module m(L);
//   m.klass<Node>("Node").base<Ref>()
//       .fn("create", &Node::create)            // free function: static, called as Node:create()
//       .fn("addChild", &Node::addChild)        // member function: node:addChild(child)
//       .method("isRunning", &isRunningOf)      // free function taking Node* first: a method
//       .constant("kTagInvalid", -1);
//   m.value<Vec2>("Point").field("x", &Vec2::x).field("y", &Vec2::y);
//   m.fn("ms_timer_begin", &ms_timer_begin);    // global function
//   m.constant("kInitSuccess", 0);
//
// Parameter types: bool, numbers and enums (numbers or numeric strings;
// integers truncated toward zero), const char* and std::string (strings or
// numbers), pointers to registered classes (nil or a userdata of that class
// or a class derived from it), registered value types by value or const
// reference (Vec2, Size, Rect, colours), script::Handler (a Lua function,
// never nil; the native side receives a new handler it owns), std::vector<T>
// (a Lua sequence) and std::map<std::string, T> (a table with string keys),
// and std::optional<T> for trailing arguments that may be omitted or nil.
//
// Results: void, bool, numbers, strings (a native string up to its first
// NUL; script::Bytes for all of its bytes), std::vector and string-keyed
// std::map (as tables), pointers to classes derived from Ref (pushed as tracked objects:
// the same userdata each time, invalid once the object is destroyed),
// pointers to other registered classes (plain userdata), value types (a copy
// owned by Lua; types with operator== also compare with == in Lua), std::optional<T> (nil when empty), std::pair/std::tuple
// (several results).
//
// Calling convention: the arguments are checked in order (the instance or
// the class table first, then each declared argument, then that no further
// argument follows). Several functions of one name are overloads: the one
// registered last is tried first, then the ones before it; when none
// accepts the arguments the error of the first-registered one is raised:
//   "error in function 'play'.\n     argument #4 is 'string'; 'number' expected.\n"
// An argument beyond the last one the function takes reads
//   "argument #5 is 'number'; 'no value' expected."
// (a nil there gives way to an overload that expects a value at that place:
// Sprite:create(nil) reports the 'string' a path needs); a class function
// called on an instance says so and how to call it. A member function whose
// instance is nil or a destroyed object raises
// "invalid 'self' in function 'play'".
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "engine/base/Geometry.h"
#include "engine/base/KeepAlive.h"
#include "engine/base/Ref.h"
#include "engine/script/ScriptHandlers.h"

namespace engine::script {

// ---------------------------------------------------------------------------
// Class descriptions (one per native type, shared by every Lua state).

struct ClassInfo {
    std::string name;                        // script name; empty until registered
    const ClassInfo* base = nullptr;         // script-level base class
    bool isRef = false;                      // the native type derives from engine::Ref
    bool isValue = false;                    // copies live inside the userdata
    void* (*upcast)(void* p) = nullptr;      // plain classes: this-class pointer → base-class pointer
    bool (*isInstance)(Ref* object) = nullptr;  // Ref classes: dynamic type test
    void (*destroyValue)(void* p) = nullptr;    // value classes: destructor of the copy
    void* (*current)() = nullptr;               // singletons: the instance of the moment
    // The instance metatable's registry slot on the state of that id (the
    // last state it was looked up on; 0: none yet).
    mutable uint64_t metatableState = 0;
    mutable int metatableRef = 0;
    // The class table's address on the state of that id (the last state
    // that declared the class).
    mutable uint64_t classTableState = 0;
    mutable const void* classTable = nullptr;

    bool derivesFrom(const ClassInfo* other) const;
    // The expected-type text for error reports.
    const char* displayName() const { return name.empty() ? "(unregistered class)" : name.c_str(); }
};

template <class T>
ClassInfo makeClassInfo() {
    ClassInfo info;
    if constexpr (std::is_base_of_v<Ref, T>) {
        info.isRef = true;
        info.isInstance = [](Ref* object) { return dynamic_cast<T*>(object) != nullptr; };
    }
    return info;
}

template <class T>
ClassInfo& classInfo() {
    static ClassInfo info = makeClassInfo<T>();
    return info;
}

// Finds a registered class by script name (null when unknown).
const ClassInfo* findClass(const std::string& name);

// Every userdata made by the helper starts with this header.
struct ObjectBox {
    uint64_t magic;
    void* ptr;               // Ref* for Ref classes, the native pointer for plain ones, the copy for values
    const ClassInfo* cls;
};

// The box at `index`, or null when the value there is not one of ours.
ObjectBox* toBox(lua_State* L, int index);
// The box at `index` once toBox found one there (or null for nil): the
// argument reads after a passed check take this instead of testing again.
inline ObjectBox* checkedBox(lua_State* L, int index) { return static_cast<ObjectBox*>(lua_touserdata(L, index)); }
// The object's pointer converted to `target` (null when the box's class is
// not `target` or derived from it, or when the object is gone).
void* castBox(const ObjectBox* box, const ClassInfo* target);
// The class whose table is at `index` (null when it is not a class table).
const ClassInfo* toClassTable(lua_State* L, int index);
// Whether the value at `index` is `cls`'s own class table (a quick answer
// for the state most calls come on; false may still be a class table).
bool isOwnClassTable(lua_State* L, int index, const ClassInfo* cls);

// Pushes a Ref as a tracked object: the same userdata while the object
// lives; when it is destroyed the userdata's pointer becomes null. The push
// neither retains nor releases. `cls` is the static class; the object's most
// derived registered class is used when more specific. Null pushes nil.
void pushRef(lua_State* L, Ref* object, const ClassInfo* cls);
// Pushes a non-tracked userdata of `cls` (singletons and other plain
// objects; a singleton's methods reach its current instance, see
// ClassBuilder::instance).
void pushPlain(lua_State* L, void* object, const ClassInfo* cls);
// Pushes a new value userdata of `cls`; returns its storage, where the
// caller constructs the copy.
void* pushValueStorage(lua_State* L, const ClassInfo* cls, size_t size);
// Pushes a Ref under a class given by script name (unknown names fall back
// to the object's registered class, then Ref).
void pushRefByName(lua_State* L, Ref* object, const char* typeName);

// Prepares a state for the helper (object tracking, the `tolua` helpers);
// idempotent. Module does it on construction. The state's bookkeeping is
// dropped when the state closes.
void attachState(lua_State* L);
// Number of objects tracked on this state (tests).
size_t trackedObjectCount(lua_State* L);

// A byte string pushed whole (std::string results end at their first NUL).
struct Bytes {
    std::string data;
};

// ---------------------------------------------------------------------------
// Argument traits.

namespace detail {

template <class T>
T numberTo(lua_Number n) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(n);
    } else {
        // Truncation toward zero, saturated at the type's range (NaN → 0).
        // (The conversion of an in-range value truncates by itself.)
        using Lim = std::numeric_limits<T>;
        if (!(n == n)) return T(0);
        if (n <= static_cast<lua_Number>(Lim::lowest())) return Lim::lowest();
        if (n >= static_cast<lua_Number>(Lim::max())) return Lim::max();
        return static_cast<T>(n);
    }
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsStringMap : std::false_type {};
template <class T>
struct IsStringMap<std::map<std::string, T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsTupleLike : std::false_type {};
template <class... A>
struct IsTupleLike<std::tuple<A...>> : std::true_type {};
template <class A, class B>
struct IsTupleLike<std::pair<A, B>> : std::true_type {};

}  // namespace detail

// check(L, i) says whether the value at i can be passed; get(L, i) converts
// a value check() accepted (it need not test it again).
template <class T, class Enable = void>
struct Arg;  // a parameter type the helper does not know: add a specialisation

template <>
struct Arg<bool> {
    static bool check(lua_State* L, int i) { return lua_isboolean(L, i); }
    static const char* expected() { return "boolean"; }
    static bool get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
};

template <class T>
struct Arg<T, std::enable_if_t<(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
    static bool check(lua_State* L, int i) { return lua_isnumber(L, i) != 0; }
    static const char* expected() { return "number"; }
    static T get(lua_State* L, int i) {
        if constexpr (std::is_enum_v<T>) {
            return static_cast<T>(detail::numberTo<std::underlying_type_t<T>>(lua_tonumber(L, i)));
        } else {
            return detail::numberTo<T>(lua_tonumber(L, i));
        }
    }
};

template <>
struct Arg<const char*> {
    static bool check(lua_State* L, int i) { return lua_isstring(L, i) != 0; }
    static const char* expected() { return "string"; }
    static const char* get(lua_State* L, int i) { return lua_tostring(L, i); }
};

template <>
struct Arg<std::string> {
    static bool check(lua_State* L, int i) { return lua_isstring(L, i) != 0; }
    static const char* expected() { return "string"; }
    static std::string get(lua_State* L, int i) {
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return std::string(s, n);
    }
};

template <>
struct Arg<Handler> {
    static bool check(lua_State* L, int i) { return lua_isfunction(L, i); }
    static const char* expected() { return "function"; }
    static Handler get(lua_State* L, int i) { return Handler{registerHandler(L, i)}; }
};

// Pointers to registered classes: nil (null) or an object of the class.
template <class T>
struct Arg<T*, std::enable_if_t<std::is_class_v<T>>> {
    static bool check(lua_State* L, int i) {
        const ObjectBox* box = toBox(L, i);
        if (!box) return lua_isnil(L, i);
        return box->cls->derivesFrom(&classInfo<std::remove_cv_t<T>>());
    }
    static const char* expected() { return classInfo<std::remove_cv_t<T>>().displayName(); }
    // Of a value check() accepted: nil or a box (the object may be gone since).
    static T* get(lua_State* L, int i) {
        const ObjectBox* box = checkedBox(L, i);
        if (!box) return nullptr;
        void* p = castBox(box, &classInfo<std::remove_cv_t<T>>());
        if constexpr (std::is_base_of_v<Ref, T>) {
            return static_cast<T*>(static_cast<Ref*>(p));
        } else {
            return static_cast<T*>(p);
        }
    }
};

// Registered value types, by value or by const reference.
template <class T>
struct Arg<T, std::enable_if_t<std::is_class_v<T> && !detail::IsOptional<T>::value && !detail::IsVector<T>::value &&
                               !detail::IsStringMap<T>::value && !std::is_same_v<T, Bytes> &&
                               !std::is_same_v<T, std::string> && !std::is_same_v<T, Handler>>> {
    static bool check(lua_State* L, int i) {
        const ObjectBox* box = toBox(L, i);
        return box && box->ptr && box->cls == &classInfo<T>();
    }
    static const char* expected() { return classInfo<T>().displayName(); }
    // Of a value check() accepted (a copy's box keeps its copy while it lives).
    static T get(lua_State* L, int i) { return *static_cast<const T*>(checkedBox(L, i)->ptr); }
};

// Trailing arguments that may be left out (or given as nil).
template <class T>
struct Arg<std::optional<T>> {
    static bool check(lua_State* L, int i) {
        const int type = lua_type(L, i);
        if (type == LUA_TNONE || type == LUA_TNIL) return true;
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
            if (type == LUA_TNUMBER) return true;
        }
        return Arg<T>::check(L, i);
    }
    static const char* expected() { return Arg<T>::expected(); }
    static std::optional<T> get(lua_State* L, int i) {
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
            // One look for both: what check() let through is nil or a number.
            int isNumber = 0;
            const lua_Number n = lua_tonumberx(L, i, &isNumber);
            if (!isNumber) return std::nullopt;
            return detail::numberTo<T>(n);
        } else {
            if (lua_isnoneornil(L, i)) return std::nullopt;
            return Arg<T>::get(L, i);
        }
    }
};

// Lists given as Lua sequences (1-based tables).
template <class T>
struct Arg<std::vector<T>> {
    static bool check(lua_State* L, int i) {
        if (!lua_istable(L, i)) return false;
        int n = static_cast<int>(lua_objlen(L, i));
        for (int k = 1; k <= n; ++k) {
            lua_rawgeti(L, i, k);
            bool ok = Arg<T>::check(L, -1);
            lua_pop(L, 1);
            if (!ok) return false;
        }
        return true;
    }
    static const char* expected() { return "table"; }
    static std::vector<T> get(lua_State* L, int i) {
        std::vector<T> out;
        int n = static_cast<int>(lua_objlen(L, i));
        out.reserve(static_cast<size_t>(n));
        for (int k = 1; k <= n; ++k) {
            lua_rawgeti(L, i, k);
            out.push_back(Arg<T>::get(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
};

// String-keyed maps given as Lua tables (entries with other keys are
// ignored; every value must pass the value check).
template <class T>
struct Arg<std::map<std::string, T>> {
    static bool check(lua_State* L, int i) {
        if (!lua_istable(L, i)) return false;
        bool ok = true;
        lua_pushnil(L);
        while (ok && lua_next(L, i) != 0) {
            if (lua_type(L, -2) == LUA_TSTRING) ok = Arg<T>::check(L, lua_gettop(L));
            lua_pop(L, 1);
        }
        if (!ok) lua_pop(L, 1);  // the key left by the early stop
        return ok;
    }
    static const char* expected() { return "table"; }
    static std::map<std::string, T> get(lua_State* L, int i) {
        std::map<std::string, T> out;
        lua_pushnil(L);
        while (lua_next(L, i) != 0) {
            if (lua_type(L, -2) == LUA_TSTRING) out.emplace(lua_tostring(L, -2), Arg<T>::get(L, lua_gettop(L)));
            lua_pop(L, 1);
        }
        return out;
    }
};

template <class P>
using ArgOf = Arg<std::remove_cv_t<std::remove_reference_t<P>>>;

// ---------------------------------------------------------------------------
// Result pushes.

// The result of a call that may refuse for a reason only the native side
// knows (arguments it cannot take, a clock ticked from inside its own
// tick): a message (static text) raises
// "error in function '<name>': <message>", none returns nothing.
struct Refusal {
    const char* message = nullptr;
    static constexpr int kRaised = -2;  // what the call answers when it refuses
};
// The same for a call with a result: `value` when `refusal` has no message.
template <class T>
struct RefusalOr {
    Refusal refusal;
    T value{};
};
namespace detail {
template <class T>
struct IsRefusalOr : std::false_type {};
template <class T>
struct IsRefusalOr<RefusalOr<T>> : std::true_type {};
}  // namespace detail

template <class R>
int pushResult(lua_State* L, R&& value);

namespace detail {

template <class Tuple, size_t... I>
int pushTuple(lua_State* L, Tuple&& t, std::index_sequence<I...>) {
    return (0 + ... + pushResult(L, std::get<I>(std::forward<Tuple>(t))));
}

}  // namespace detail

template <class R>
int pushResult(lua_State* L, R&& value) {
    using T = std::remove_cv_t<std::remove_reference_t<R>>;
    if constexpr (std::is_same_v<T, bool>) {
        lua_pushboolean(L, value ? 1 : 0);
        return 1;
    } else if constexpr (std::is_enum_v<T>) {
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::underlying_type_t<T>>(value)));
        return 1;
    } else if constexpr (std::is_arithmetic_v<T>) {
        lua_pushnumber(L, static_cast<lua_Number>(value));
        return 1;
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        if (value) lua_pushstring(L, value); else lua_pushnil(L);
        return 1;
    } else if constexpr (std::is_same_v<T, std::string>) {
        lua_pushstring(L, value.c_str());  // a native string ends at its first NUL
        return 1;
    } else if constexpr (std::is_pointer_v<T>) {
        using C = std::remove_cv_t<std::remove_pointer_t<T>>;
        static_assert(std::is_class_v<C>, "only pointers to classes can be pushed");
        if constexpr (std::is_base_of_v<Ref, C>) {
            pushRef(L, const_cast<C*>(value), &classInfo<C>());
        } else {
            pushPlain(L, const_cast<C*>(value), &classInfo<C>());
        }
        return 1;
    } else if constexpr (detail::IsOptional<T>::value) {
        if (!value) { lua_pushnil(L); return 1; }
        return pushResult(L, *value);
    } else if constexpr (std::is_same_v<T, Refusal>) {
        if (!value.message) return 0;
        lua_pushstring(L, value.message);
        return Refusal::kRaised;
    } else if constexpr (detail::IsRefusalOr<T>::value) {
        if (value.refusal.message) return pushResult(L, value.refusal);
        return pushResult(L, value.value);
    } else if constexpr (std::is_same_v<T, Bytes>) {
        lua_pushlstring(L, value.data.data(), value.data.size());
        return 1;
    } else if constexpr (detail::IsStringMap<T>::value) {
        lua_createtable(L, 0, static_cast<int>(value.size()));
        for (const auto& entry : value) {
            pushResult(L, entry.second);
            lua_setfield(L, -2, entry.first.c_str());
        }
        return 1;
    } else if constexpr (detail::IsVector<T>::value) {
        lua_createtable(L, static_cast<int>(value.size()), 0);
        int index = 1;
        for (const auto& element : value) {
            pushResult(L, element);
            lua_rawseti(L, -2, index++);
        }
        return 1;
    } else if constexpr (detail::IsTupleLike<T>::value) {
        return detail::pushTuple(L, std::forward<R>(value),
                                 std::make_index_sequence<std::tuple_size_v<T>>{});
    } else {
        static_assert(std::is_copy_constructible_v<T>, "value results must be copyable");
        void* storage = pushValueStorage(L, &classInfo<T>(), sizeof(T));
        new (storage) T(value);
        return 1;
    }
}

// ---------------------------------------------------------------------------
// The script reference: what each registration adds, with the file that
// adds it, recorded only while a recorder is installed (the reference
// generator, tools/varn-script-reference); otherwise a registration costs
// one test of a null pointer more. Argument and result texts are derived
// from the native types when the reference is written, once every class
// has its script name.

struct MemberRecord {
    enum class Kind { ClassFunction, Method, Field, ClassConstant, Global, GlobalConstant };
    Kind kind = Kind::Global;
    std::string name;
    const ClassInfo* cls = nullptr;          // null for globals
    std::string (*arguments)() = nullptr;    // "number, string, Rect?" from the parameter types
    std::string (*results)() = nullptr;      // "Sprite" from the result type
    std::string argumentText;                // when there are no types to ask (raw functions)
    std::string resultText;                  // likewise; a constant's value
    std::string file;                        // the registering file, from the source root

    static MemberRecord of(Kind kind, const char* name, const ClassInfo* cls = nullptr,
                           std::string (*arguments)() = nullptr, std::string (*results)() = nullptr) {
        MemberRecord record;
        record.kind = kind;
        record.name = name;
        record.cls = cls;
        record.arguments = arguments;
        record.results = results;
        return record;
    }
};

struct ClassRecord {
    const ClassInfo* cls = nullptr;
    std::string file;
};

struct ReferenceRecorder {
    std::vector<ClassRecord> classes;
    std::vector<MemberRecord> members;
};

// Installs (or, with null, removes) the recorder every registration reports to.
void setReferenceRecorder(ReferenceRecorder* recorder);
ReferenceRecorder* referenceRecorder();
// A registering file's path from the source root (`file` is what
// __builtin_FILE() gave at the registration).
std::string sourcePath(const char* file);
void recordMember(MemberRecord record, const char* file);
// A constant's value as the reference shows it (integers without a point).
std::string numberText(lua_Number value);

namespace detail {

// The script-side names of parameter and result types, for the reference.
template <class P>
std::string argumentName() {
    using T = std::remove_cv_t<std::remove_reference_t<P>>;
    if constexpr (IsOptional<T>::value) {
        return argumentName<typename T::value_type>() + "?";
    } else if constexpr (IsVector<T>::value) {
        return "{" + argumentName<typename T::value_type>() + "}";
    } else if constexpr (IsStringMap<T>::value) {
        return "{string=" + argumentName<typename T::mapped_type>() + "}";
    } else {
        return Arg<T>::expected();
    }
}

template <class Tuple, size_t... I>
std::string argumentList(std::index_sequence<I...>) {
    std::string text;
    ((text += (I == 0 ? "" : ", ") + argumentName<std::tuple_element_t<I, Tuple>>()), ...);
    return text;
}

template <class R>
std::string resultName();

template <class Tuple, size_t... I>
std::string resultList(std::index_sequence<I...>) {
    std::string text;
    ((text += (I == 0 ? "" : ", ") + resultName<std::tuple_element_t<I, Tuple>>()), ...);
    return text;
}

template <class R>
std::string resultName() {
    using T = std::remove_cv_t<std::remove_reference_t<R>>;
    if constexpr (std::is_void_v<T> || std::is_same_v<T, Refusal>) {
        return "";
    } else if constexpr (std::is_same_v<T, bool>) {
        return "boolean";
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        return "number";
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*> ||
                         std::is_same_v<T, std::string> || std::is_same_v<T, Bytes>) {
        return "string";
    } else if constexpr (std::is_pointer_v<T>) {
        return classInfo<std::remove_cv_t<std::remove_pointer_t<T>>>().displayName();
    } else if constexpr (IsOptional<T>::value) {
        return resultName<typename T::value_type>() + "?";
    } else if constexpr (IsRefusalOr<T>::value) {
        return resultName<decltype(T::value)>();
    } else if constexpr (IsStringMap<T>::value) {
        return "{string=" + resultName<typename T::mapped_type>() + "}";
    } else if constexpr (IsVector<T>::value) {
        return "{" + resultName<typename T::value_type>() + "}";
    } else if constexpr (IsTupleLike<T>::value) {
        return resultList<T>(std::make_index_sequence<std::tuple_size_v<T>>{});
    } else {
        return classInfo<T>().displayName();
    }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Bound functions and their overloads.

// Which argument failed its check, and what was expected there.
struct Failure {
    int narg = 0;
    const char* expected = "";
    bool extra = false;            // an argument beyond the last one the function takes
    bool instanceForClass = false; // a class function called on an instance (obj:f() for Class:f())
};

class Variant {
public:
    Variant(int minValues, int maxValues) : minValues_(minValues), maxValues_(maxValues) {}
    virtual ~Variant() = default;
    // Whether `count` values on the stack (the instance or class table
    // included) may be a call of this function: fewer than its required
    // arguments or more than all of them never pass check(), since only a
    // std::optional parameter accepts a missing value. The dispatcher asks
    // this first, so that a call does not fail a longer signature's checks
    // before it reaches its own.
    bool takes(int count) const { return count >= minValues_ && count <= maxValues_; }
    virtual bool check(lua_State* L, Failure* failure) const = 0;
    // Returns the number of results, kInvalidSelf when the instance is null,
    // or Refusal::kRaised with the refusal's text pushed.
    virtual int call(lua_State* L) const = 0;
    static constexpr int kInvalidSelf = -1;

private:
    int minValues_;
    int maxValues_;
};

// Adds `variant` to the overloads of `name` in the table at `tableIndex`
// (creating the dispatcher when the name is new).
void addVariant(lua_State* L, int tableIndex, const char* name, std::unique_ptr<Variant> variant);
// The "#f..." error text turned into the argument report, as a Lua error.
[[noreturn]] void raiseArgumentError(lua_State* L, const char* message, const Failure& failure);

namespace detail {

// Result and argument types of a callable: function pointers and member
// function pointers here, lambdas through their call operator below.
template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
    static constexpr bool isMember = false;
};
template <class R, class... A>
struct Signature<R(A...)> : Signature<R (*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
    using Class = C;
    static constexpr bool isMember = true;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template <class F, class = void>
struct SignatureOf : Signature<std::decay_t<F>> {};
template <class F>
struct SignatureOf<F, std::enable_if_t<std::is_class_v<std::decay_t<F>>>> {
    using Op = decltype(&std::decay_t<F>::operator());
    using Result = typename Signature<Op>::Result;
    using Args = typename Signature<Op>::Args;
    static constexpr bool isMember = false;
};

template <class Tuple, size_t... I>
bool checkArgs([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, [[maybe_unused]] Failure* f,
               std::index_sequence<I...>) {
    return ((ArgOf<std::tuple_element_t<I, Tuple>>::check(L, first + int(I)) ||
             (f->narg = first + int(I), f->expected = ArgOf<std::tuple_element_t<I, Tuple>>::expected(), false)) &&
            ...);
}

inline bool checkNoMore(lua_State* L, int firstFree, Failure* f) {
    if (lua_gettop(L) < firstFree) return true;
    f->narg = firstFree;
    f->expected = "no value";
    f->extra = true;
    return false;
}

template <class Tuple, size_t... I>
auto getArgs([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) {
    // Braced initialisation converts left to right: handlers are made in order.
    return std::tuple<std::remove_cv_t<std::remove_reference_t<std::tuple_element_t<I, Tuple>>>...>{
        ArgOf<std::tuple_element_t<I, Tuple>>::get(L, first + int(I))...};
}

template <class Tuple, size_t... I>
auto dropFirst(std::index_sequence<I...>) -> std::tuple<std::tuple_element_t<I + 1, Tuple>...>;

// The number of leading parameters up to the last one that is not a
// std::optional: the arguments a call must give.
template <class Tuple, size_t... I>
constexpr int requiredArgs(std::index_sequence<I...>) {
    int required = 0;
    ((required = IsOptional<std::remove_cv_t<std::remove_reference_t<std::tuple_element_t<I, Tuple>>>>::value
                     ? required
                     : int(I) + 1),
     ...);
    return required;
}

template <class R, class Invoke>
int invokeAndPush(lua_State* L, Invoke&& invoke) {
    if constexpr (std::is_void_v<R>) {
        invoke();
        return 0;
    } else {
        return pushResult(L, invoke());
    }
}

enum class Kind { Global, Static, Method, FreeMethod };

// What a method call holds of an instance that is not reference counted.
struct NoHold {
    explicit NoHold(const void*) {}
};

template <Kind K, class T, class F>
class BoundVariant final : public Variant {
    using Sig = SignatureOf<F>;
    using R = typename Sig::Result;
    using AllArgs = typename Sig::Args;
    static constexpr size_t kAll = std::tuple_size_v<AllArgs>;
    // Script-visible arguments (a free method's first native argument is self).
    using Args = std::conditional_t<K == Kind::FreeMethod,
                                    decltype(dropFirst<AllArgs>(std::make_index_sequence<(kAll > 0 ? kAll - 1 : 0)>{})),
                                    AllArgs>;
    static constexpr size_t kArgs = std::tuple_size_v<Args>;
    static constexpr int kFirst = (K == Kind::Global) ? 1 : 2;

public:
    explicit BoundVariant(F f)
        : Variant(kFirst - 1 + requiredArgs<Args>(std::make_index_sequence<kArgs>{}), kFirst - 1 + int(kArgs)),
          f_(std::move(f)) {}

    static std::string argumentText() { return argumentList<Args>(std::make_index_sequence<kArgs>{}); }
    static std::string resultText() { return resultName<R>(); }

    bool check(lua_State* L, Failure* failure) const override {
        if constexpr (K == Kind::Static) {
            const ClassInfo* cls = isOwnClassTable(L, 1, &classInfo<T>()) ? &classInfo<T>() : toClassTable(L, 1);
            if (!cls || !cls->derivesFrom(&classInfo<T>())) {
                failure->narg = 1;
                failure->expected = classInfo<T>().displayName();
                failure->instanceForClass = Arg<T*>::check(L, 1) && !lua_isnil(L, 1);
                return false;
            }
        } else if constexpr (K == Kind::Method || K == Kind::FreeMethod) {
            if (!Arg<T*>::check(L, 1)) {
                failure->narg = 1;
                failure->expected = Arg<T*>::expected();
                return false;
            }
        }
        return checkArgs<Args>(L, kFirst, failure, std::make_index_sequence<kArgs>{}) &&
               checkNoMore(L, kFirst + int(kArgs), failure);
    }

    int call(lua_State* L) const override {
        if constexpr (K == Kind::Method || K == Kind::FreeMethod) {
            T* self = Arg<T*>::get(L, 1);
            if (!self) return kInvalidSelf;
            // The method may call into scripts, which may drop the object:
            // it runs to its end on a held self.
            const std::conditional_t<std::is_base_of_v<Ref, T>, KeepAlive, NoHold> held(self);
            auto args = getArgs<Args>(L, kFirst, std::make_index_sequence<kArgs>{});
            return invokeAndPush<R>(L, [&]() -> R {
                return std::apply(
                    [&](auto&&... a) -> R {
                        if constexpr (K == Kind::Method) {
                            return (static_cast<typename Signature<F>::Class*>(self)->*f_)(
                                std::forward<decltype(a)>(a)...);
                        } else {
                            return f_(self, std::forward<decltype(a)>(a)...);
                        }
                    },
                    std::move(args));
            });
        } else {
            auto args = getArgs<Args>(L, kFirst, std::make_index_sequence<kArgs>{});
            return invokeAndPush<R>(L, [&]() -> R { return std::apply(f_, std::move(args)); });
        }
    }

    F f_;
};

// Field accessors of a class (value types mostly).
void addField(lua_State* L, const ClassInfo* cls, const char* name, lua_CFunction getter, lua_CFunction setter,
              const void* member, size_t memberSize);

}  // namespace detail

// ---------------------------------------------------------------------------
// Registration.

// Declares the class table and instance metatable of `cls` on the state
// (reusing them when already declared) and leaves the class table on top.
void declareClass(lua_State* L, ClassInfo* cls);
// Sets the script-level base of `cls` (its class table falls back to the
// base's, and instances of `cls` are accepted where the base is expected).
void setClassBase(lua_State* L, ClassInfo* cls, const ClassInfo* base);
// Records the native type of a class for dynamic-type pushes.
void registerNativeType(const std::type_index& type, ClassInfo* cls);
void pushClassTable(lua_State* L, const ClassInfo* cls);
// Sets a metamethod (such as "__eq") on the instance metatable of `cls`.
void setInstanceMetamethod(lua_State* L, const ClassInfo* cls, const char* name, lua_CFunction fn);

namespace detail {
template <class T, class = void>
struct HasEquality : std::false_type {};
template <class T>
struct HasEquality<T, std::void_t<decltype(std::declval<const T&>() == std::declval<const T&>())>> : std::true_type {};

// a == b for two copies of a value type (Lua asks only when both sides
// share this metamethod).
template <class T>
int valueEquals(lua_State* L) {
    const ObjectBox* a = toBox(L, 1);
    const ObjectBox* b = toBox(L, 2);
    bool equal = a && b && a->ptr && b->ptr && a->cls == &classInfo<T>() && b->cls == a->cls &&
                 *static_cast<const T*>(a->ptr) == *static_cast<const T*>(b->ptr);
    lua_pushboolean(L, equal);
    return 1;
}
}  // namespace detail

template <class T>
class ClassBuilder {
public:
    ClassBuilder(lua_State* L, const char* name, bool isValue, const char* file) : L_(L), file_(file) {
        ClassInfo& info = classInfo<T>();
        if (info.name.empty()) info.name = name;
        info.isValue = isValue;
        if constexpr (std::is_base_of_v<Ref, T>) registerNativeType(std::type_index(typeid(T)), &info);
        // Copies that own nothing (points, sizes, rects, colours) need no
        // collector: their userdata is plain memory, cheaper to make and free.
        if constexpr (std::is_destructible_v<T> && !std::is_trivially_destructible_v<T>) {
            if (isValue) info.destroyValue = [](void* p) { static_cast<T*>(p)->~T(); };
        }
        declareClass(L_, &info);
        lua_pop(L_, 1);
        if constexpr (detail::HasEquality<T>::value) {
            if (isValue) setInstanceMetamethod(L_, &info, "__eq", &detail::valueEquals<T>);
        }
        if (ReferenceRecorder* recorder = referenceRecorder()) recorder->classes.push_back({&info, sourcePath(file)});
    }

    // The script-level base; for classes derived from Ref any Ref base will
    // do, for plain classes it must be a native base of T.
    template <class B>
    ClassBuilder& base() {
        static_assert(std::is_base_of_v<B, T>, "the base must be a native base class");
        ClassInfo& info = classInfo<T>();
        if constexpr (!std::is_base_of_v<Ref, T>) {
            info.upcast = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        }
        setClassBase(L_, &info, &classInfo<B>());
        return *this;
    }

    // A plain singleton: every method acts on what `instance` answers at the
    // time of the call, never on the object a script's userdata was made
    // for (which may have been released and replaced since). A null answer
    // makes the call an "invalid 'self'" error.
    ClassBuilder& instance(T* (*getter)()) {
        static T* (*stored)() = nullptr;
        stored = getter;
        classInfo<T>().current = []() -> void* { return stored(); };
        return *this;
    }

    // A member function pointer binds a method; a free function or lambda a
    // static function (called on the class table).
    template <class F>
    ClassBuilder& fn(const char* name, F f) {
        if constexpr (std::is_member_function_pointer_v<F>) {
            using C = typename detail::Signature<F>::Class;
            static_assert(std::is_base_of_v<C, T>, "the method belongs to another class");
            add<detail::BoundVariant<detail::Kind::Method, T, F>>(name, f, MemberRecord::Kind::Method);
        } else {
            add<detail::BoundVariant<detail::Kind::Static, T, F>>(name, std::move(f), MemberRecord::Kind::ClassFunction);
        }
        return *this;
    }

    // A free function or lambda whose first parameter is the instance.
    template <class F>
    ClassBuilder& method(const char* name, F f) {
        add<detail::BoundVariant<detail::Kind::FreeMethod, T, F>>(name, std::move(f), MemberRecord::Kind::Method);
        return *this;
    }

    // A function written against the Lua API itself, for what the typed
    // forms cannot say; `arguments` and `results` describe it in the
    // reference.
    ClassBuilder& cfunction(const char* name, lua_CFunction f, const char* arguments, const char* results) {
        pushClassTable(L_, &classInfo<T>());
        lua_pushcfunction(L_, f);
        lua_setfield(L_, -2, name);
        lua_pop(L_, 1);
        if (referenceRecorder()) {
            MemberRecord record = MemberRecord::of(MemberRecord::Kind::Method, name, &classInfo<T>());
            record.argumentText = arguments;
            record.resultText = results;
            recordMember(std::move(record), file_);
        }
        return *this;
    }

    // A data member read (as a copy) and written as instance.name.
    template <class M>
    ClassBuilder& field(const char* name, M T::*member) {
        detail::addField(L_, &classInfo<T>(), name, &FieldAccess<M>::get, &FieldAccess<M>::set, &member,
                         sizeof(member));
        if (referenceRecorder()) {
            MemberRecord record = MemberRecord::of(MemberRecord::Kind::Field, name, &classInfo<T>());
            record.results = &detail::argumentName<M>;
            recordMember(std::move(record), file_);
        }
        return *this;
    }

    ClassBuilder& constant(const char* name, lua_Number value) {
        pushClassTable(L_, &classInfo<T>());
        lua_pushnumber(L_, value);
        lua_setfield(L_, -2, name);
        lua_pop(L_, 1);
        if (referenceRecorder()) {
            MemberRecord record = MemberRecord::of(MemberRecord::Kind::ClassConstant, name, &classInfo<T>());
            record.resultText = numberText(value);
            recordMember(std::move(record), file_);
        }
        return *this;
    }

private:
    template <class V, class F>
    void add(const char* name, F f, MemberRecord::Kind kind) {
        pushClassTable(L_, &classInfo<T>());
        addVariant(L_, lua_gettop(L_), name, std::make_unique<V>(std::move(f)));
        lua_pop(L_, 1);
        if (referenceRecorder()) {
            MemberRecord record = MemberRecord::of(kind, name, &classInfo<T>(), &V::argumentText, &V::resultText);
            recordMember(std::move(record), file_);
        }
    }

    // The accessors find the member pointer in their upvalue.
    template <class M>
    struct FieldAccess {
        static T* self(lua_State* L) {
            ObjectBox* box = toBox(L, 1);
            return box ? static_cast<T*>(castBox(box, &classInfo<T>())) : nullptr;
        }
        static M T::*member(lua_State* L) {
            M T::*m = nullptr;
            std::memcpy(&m, lua_touserdata(L, lua_upvalueindex(1)), sizeof(m));
            return m;
        }
        static int get(lua_State* L) {
            T* s = self(L);
            if (!s) return 0;
            return pushResult(L, s->*member(L));
        }
        static int set(lua_State* L) {
            T* s = self(L);
            if (!s || !ArgOf<M>::check(L, 3)) {
                return luaL_error(L, "'%s' expected for field '%s'", ArgOf<M>::expected(), lua_tostring(L, 2));
            }
            s->*member(L) = ArgOf<M>::get(L, 3);
            return 0;
        }
    };

    lua_State* L_;
    const char* file_;
};

class Module {
public:
    explicit Module(lua_State* L);
    lua_State* state() const { return L_; }

    // A reference-counted or plain class.
    // `file` is the registering file, for the script reference: leave it
    // out (a helper that registers for its callers passes theirs along).
    template <class T>
    ClassBuilder<T> klass(const char* name, const char* file = __builtin_FILE()) {
        return ClassBuilder<T>(L_, name, false, file);
    }
    // A value type: copies live in Lua and are collected with their userdata.
    template <class T>
    ClassBuilder<T> value(const char* name, const char* file = __builtin_FILE()) {
        static_assert(std::is_copy_constructible_v<T>, "value types are copied");
        static_assert(alignof(T) <= 8, "value types are stored with 8-byte alignment");
        return ClassBuilder<T>(L_, name, true, file);
    }

    // Names a native type for error reports and pushes without giving it a
    // class table (a type that scripts only pass along).
    template <class T>
    Module& declare(const char* name) {
        ClassInfo& info = classInfo<T>();
        if (info.name.empty()) info.name = name;
        if constexpr (std::is_base_of_v<Ref, T>) registerNativeType(std::type_index(typeid(T)), &info);
        return *this;
    }

    // A global function (overloads as for class functions).
    template <class F>
    Module& fn(const char* name, F f, const char* file = __builtin_FILE()) {
        using V = detail::BoundVariant<detail::Kind::Global, void, F>;
        lua_pushvalue(L_, LUA_GLOBALSINDEX);
        addVariant(L_, lua_gettop(L_), name, std::make_unique<V>(std::move(f)));
        lua_pop(L_, 1);
        if (referenceRecorder()) {
            recordMember(MemberRecord::of(MemberRecord::Kind::Global, name, nullptr, &V::argumentText, &V::resultText), file);
        }
        return *this;
    }

    Module& constant(const char* name, lua_Number value, const char* file = __builtin_FILE());
    Module& constant(const char* name, const char* value, const char* file = __builtin_FILE());

private:
    lua_State* L_;
};

}  // namespace engine::script
