#include <type_traits>

#include "engine/renderer/gl/GLProgram.h"
#include "engine/renderer/gl/GLState.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

// A GLProgram method as scripts call it: the GL errors a bad location,
// index or source sets off are taken and logged at once, so none is left
// for later code to take as its own.
template <auto Method>
struct AfterGL;
template <class R, class... A, R (GLProgram::*Method)(A...)>
struct AfterGL<Method> {
    static R call(GLProgram* self, A... args) {
        if constexpr (std::is_void_v<R>) {
            (self->*Method)(args...);
            glstate::takeErrors("after a script's GLProgram call");
        } else {
            R result = (self->*Method)(args...);
            glstate::takeErrors("after a script's GLProgram call");
            return result;
        }
    }
};

}  // namespace

/// GLProgram: a GL shader program; the GL blend factors that setBlendFunc takes are
/// globals (GL_ZERO ... GL_SRC_ALPHA_SATURATE).
///   createWithSources: (vertex source, fragment source); nil when a shader does not compile.
///   bindAttribLocation, link, use, setUniform*: the GL errors a bad location, index or
///     source sets off are taken and logged at once.
void bindGLProgram(lua_State* L) {
    Module m(L);
    m.klass<GLProgram>("GLProgram").base<Ref>()
        .fn("createWithSources", &GLProgram::createWithSources)
        .method("bindAttribLocation", &AfterGL<&GLProgram::bindAttribLocation>::call)
        .method("bindStandardAttributes", &AfterGL<&GLProgram::bindStandardAttributes>::call)
        .method("link", &AfterGL<&GLProgram::link>::call)
        .method("updateUniforms", &AfterGL<&GLProgram::updateUniforms>::call)
        .method("use", &AfterGL<&GLProgram::use>::call)
        .method("setUniformsForBuiltins", [](GLProgram* self) {
            self->setUniformsForBuiltins();
            glstate::takeErrors("after a script's GLProgram call");
        })
        .fn("uniformLocation", &GLProgram::uniformLocation)
        .fn("attribLocation", &GLProgram::attribLocation)
        .method("setUniform1i", &AfterGL<&GLProgram::setUniform1i>::call)
        .method("setUniform1f", &AfterGL<&GLProgram::setUniform1f>::call)
        .method("setUniform2f", &AfterGL<&GLProgram::setUniform2f>::call)
        .method("setUniform4f", &AfterGL<&GLProgram::setUniform4f>::call)
        .method("setUniform1fv", [](GLProgram* self, GLint location, const std::vector<float>& values) {
            if (!values.empty()) self->setUniform1fv(location, values.data(), GLsizei(values.size()));
            glstate::takeErrors("after a script's GLProgram call");
        })
        .fn("programId", &GLProgram::programId)
        .fn("isLinked", &GLProgram::isLinked)
        .fn("hasOwnUniforms", &GLProgram::hasOwnUniforms)
        .fn("vertexSource", &GLProgram::vertexSource)
        .fn("fragmentSource", &GLProgram::fragmentSource)
        .method("reload", &AfterGL<&GLProgram::reload>::call);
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
