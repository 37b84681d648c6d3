#include "engine/script/LuaBinding.h"
#include "script/AuxiliaryTypes.h"
#include "script/luaVarn.h"

namespace varn {
// An index into the intArray_t at argument 1: accepted only inside
// 0 .. size() - 1, so that a bad index is reported like any other bad
// argument and at() never reads outside the list.
struct IntArrayIndex {
    int value;
};
}  // namespace varn

namespace engine::script {
template <>
struct Arg<varn::IntArrayIndex> {
    static bool check(lua_State* L, int i) {
        if (!lua_isnumber(L, i)) return false;
        const varn::IntArray* self = Arg<varn::IntArray*>::get(L, 1);
        if (!self) return true;  // reported as an invalid 'self'
        const int index = detail::numberTo<int>(lua_tonumber(L, i));
        return index >= 0 && index < self->size();
    }
    static const char* expected() { return "index in 0 .. size()-1"; }
    static varn::IntArrayIndex get(lua_State* L, int i) { return {detail::numberTo<int>(lua_tonumber(L, i))}; }
};
}  // namespace engine::script

namespace varn {
namespace {

IntArray* newIntArray() { return IntArray::create(); }
void pushInt(IntArray* a, int value) { a->values().push_back(value); }
int intAt(IntArray* a, IntArrayIndex i) { return a->at(i.value); }

}  // namespace

/// intArray_t: a list of integers.
///   at: (index), refused outside 0 .. size()-1 like any bad argument.
void bindIntArray(engine::script::Module& m) {
    m.klass<IntArray>("intArray_t")
        .fn("create", &newIntArray)
        .method("push_back", &pushInt)
        .fn("size", &IntArray::size)
        .method("at", &intAt);
}

}  // namespace varn
