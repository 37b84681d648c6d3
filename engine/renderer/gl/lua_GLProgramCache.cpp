#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// GLProgramCache: the shared programs by key (a plain singleton).
///   addProgram: a nil program is ignored.
void bindGLProgramCache(lua_State* L) {
    Module(L).klass<GLProgramCache>("GLProgramCache")
        .fn("getInstance", [] { return &GLProgramCache::instance(); })
        .fn("programForKey", &GLProgramCache::programForKey)
        .method("addProgram", [](GLProgramCache* self, GLProgram* program, const std::string& key) {
            if (program) self->addProgram(program, key);
        })
        .fn("removeProgram", &GLProgramCache::removeProgram);
}

}  // namespace engine::script
