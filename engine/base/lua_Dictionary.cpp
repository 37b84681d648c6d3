#include "engine/base/Values.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Dictionary: objects by string key.
///   setObject: refuses an object the dictionary does not accept, with its reason; nil is ignored.
void bindDictionary(lua_State* L) {
    Module(L).klass<Dictionary>("Dictionary").base<Ref>()
        .fn("create", &Dictionary::create)
        .method("setObject",
                [](Dictionary* self, Ref* object, const std::string& key) -> Refusal {
                    if (object && !self->accepts(object)) return {self->refusal()};
                    if (object) self->setObject(object, key);
                    return {};
                })
        .fn("objectForKey", &Dictionary::objectForKey)
        .fn("removeObjectForKey", &Dictionary::removeObjectForKey)
        .fn("removeAllObjects", &Dictionary::removeAllObjects)
        .fn("count", &Dictionary::count)
        .fn("allKeys", &Dictionary::allKeys)
        .fn("stringForKey", &Dictionary::stringForKey)
        .fn("dictionaryForKey", &Dictionary::dictionaryForKey)
        .fn("arrayForKey", &Dictionary::arrayForKey);
}

}  // namespace engine::script
