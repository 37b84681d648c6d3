// Script surface of GLProgram and the program cache (a plain singleton),
// with the GL blend factors that setBlendFunc takes.
#include "engine/renderer/gl/GLProgram.h"
#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/bindings/EngineBindings.h"

namespace engine::script {

void bindGLProgram(lua_State* L) {
    Module m(L);
    m.klass<GLProgram>("GLProgram").base<Ref>()
        .fn("createWithSources", &GLProgram::createWithSources)
        .fn("bindAttribLocation", &GLProgram::bindAttribLocation)
        .fn("bindStandardAttributes", &GLProgram::bindStandardAttributes)
        .fn("link", &GLProgram::link)
        .fn("updateUniforms", &GLProgram::updateUniforms)
        .fn("use", &GLProgram::use)
        .method("setUniformsForBuiltins", [](GLProgram* self) { self->setUniformsForBuiltins(); })
        .fn("uniformLocation", &GLProgram::uniformLocation)
        .fn("attribLocation", &GLProgram::attribLocation)
        .fn("setUniform1i", &GLProgram::setUniform1i)
        .fn("setUniform1f", &GLProgram::setUniform1f)
        .fn("setUniform2f", &GLProgram::setUniform2f)
        .fn("setUniform4f", &GLProgram::setUniform4f)
        .method("setUniform1fv", [](GLProgram* self, GLint location, const std::vector<float>& values) {
            if (!values.empty()) self->setUniform1fv(location, values.data(), GLsizei(values.size()));
        })
        .fn("programId", &GLProgram::programId)
        .fn("isLinked", &GLProgram::isLinked)
        .fn("hasOwnUniforms", &GLProgram::hasOwnUniforms)
        .fn("vertexSource", &GLProgram::vertexSource)
        .fn("fragmentSource", &GLProgram::fragmentSource)
        .fn("reload", &GLProgram::reload);
    m.klass<GLProgramCache>("GLProgramCache")
        .fn("getInstance", [] { return &GLProgramCache::instance(); })
        .fn("programForKey", &GLProgramCache::programForKey)
        .method("addProgram", [](GLProgramCache* self, GLProgram* program, const std::string& key) {
            if (program) self->addProgram(program, key);
        })
        .fn("removeProgram", &GLProgramCache::removeProgram);
    const std::pair<const char*, unsigned> factors[] = {
        {"GL_ZERO", GL_ZERO},
        {"GL_ONE", GL_ONE},
        {"GL_SRC_COLOR", GL_SRC_COLOR},
        {"GL_ONE_MINUS_SRC_COLOR", GL_ONE_MINUS_SRC_COLOR},
        {"GL_SRC_ALPHA", GL_SRC_ALPHA},
        {"GL_ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
        {"GL_DST_ALPHA", GL_DST_ALPHA},
        {"GL_ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA},
        {"GL_DST_COLOR", GL_DST_COLOR},
        {"GL_ONE_MINUS_DST_COLOR", GL_ONE_MINUS_DST_COLOR},
        {"GL_SRC_ALPHA_SATURATE", GL_SRC_ALPHA_SATURATE},
    };
    for (const auto& factor : factors) m.constant(factor.first, lua_Number(factor.second));
}

}  // namespace engine::script
