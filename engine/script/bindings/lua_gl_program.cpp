// Script surface of shader programs: the named programs of the program
// cache, as sprites carry them.
#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/bindings/EngineBindings.h"

namespace engine::script {

void bindGLProgram(lua_State* L) {
    Module m(L);
    m.klass<GLProgram>("GLProgram").base<Ref>();
    m.klass<GLProgramCache>("GLProgramCache")
        .fn("getInstance", [] { return &GLProgramCache::instance(); })
        .fn("programForKey", &GLProgramCache::programForKey);
}

}  // namespace engine::script
