#include "engine/base/Values.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Array: an ordered list of objects.
///   addObject, insertObject: refuse an object the array does not accept (a typed array),
///     with the array's reason; insertObject ignores an index past the end.
///   removeObjectAtIndex, objectAtIndex: a bad index does nothing or answers nil.
void bindArray(lua_State* L) {
    Module(L).klass<Array>("Array").base<Ref>()
        .fn("create", &Array::create)
        .method("addObject",
                [](Array* self, Ref* object) -> Refusal {
                    if (!self->accepts(object)) return {self->refusal()};
                    self->addObject(object);
                    return {};
                })
        .method("insertObject",
                [](Array* self, Ref* object, size_t index) -> Refusal {
                    if (!self->accepts(object)) return {self->refusal()};
                    if (object && index <= self->count()) self->insertObject(object, index);
                    return {};
                })
        .fn("removeObject", &Array::removeObject)
        .method("removeObjectAtIndex",
                [](Array* self, size_t index) {
                    if (index < self->count()) self->removeObjectAtIndex(index);
                })
        .fn("removeAllObjects", &Array::removeAllObjects)
        .method("objectAtIndex",
                [](Array* self, size_t index) -> Ref* {
                    return index < self->count() ? self->objectAtIndex(index) : nullptr;
                })
        .fn("lastObject", &Array::lastObject)
        .fn("containsObject", &Array::containsObject)
        .fn("indexOfObject", &Array::indexOfObject)
        .fn("count", &Array::count);
}

}  // namespace engine::script
