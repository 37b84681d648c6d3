/*
 * Compiles, links and feeds shader programs, keeping the sources, the attribute bindings and the
 * wish to link so that they can be built again. The order is initWithSources, bindAttribLocation,
 * link, updateUniforms; reload replays it once the context generation has moved. The uniform
 * setters call use first, because GL ES 2.0 writes uniforms into the program in use. Constructor
 * and destructor keep a registry of live programs, which livePrograms copies out.
 */
#include "engine/renderer/gl/GLProgram.h"

#include <algorithm>
#include <set>

#include "engine/base/Log.h"
#include "engine/renderer/gl/GLContext.h"
#include "engine/renderer/gl/GLRenderer.h"
#include "engine/renderer/gl/GLState.h"

namespace engine {

const char* const kAttributeNamePosition = "a_position";
const char* const kAttributeNameColor = "a_color";
const char* const kAttributeNameTexCoord = "a_texCoord";
const char* const kAttributeNameAddColor = "a_addColor";
const char* const kUniformNameMVPMatrix = "u_MVPMatrix";
const char* const kUniformNameTexture = "u_texture";

namespace {

// Never destroyed: programs held by other statics outlive any local static.
std::set<GLProgram*>& registry() {
    static auto* programs = new std::set<GLProgram*>;
    return *programs;
}

bool hasContext() { return GLContext::current() != nullptr; }

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) glGetShaderInfoLog(shader, length, nullptr, &text[0]);
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    return text;
}

// Returns 0 on failure, after logging the compiler's message; GL never hands out 0 as a shader
// name, so callers test for it.
GLuint compileShader(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        log("GLProgram: %s shader failed to compile: %s", type == GL_VERTEX_SHADER ? "vertex" : "fragment",
            shaderLog(shader).c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLProgram::GLProgram() { registry().insert(this); }

GLProgram::~GLProgram() {
    // Batches drawn with this program are drawn before it goes.
    GLRenderer::flushCurrent();
    registry().erase(this);
    // Names from an earlier generation are not deleted: the same numbers may by now belong to
    // other objects in the new context.
    if (hasContext() && generation_ == GLContext::generation()) {
        if (vertexShader_) glDeleteShader(vertexShader_);
        if (fragmentShader_) glDeleteShader(fragmentShader_);
        glstate::deleteProgram(program_);
    }
}

// Returns a copy, so programs may come and go while a caller walks it; the pointers are not
// retained.
std::vector<GLProgram*> GLProgram::livePrograms() {
    return std::vector<GLProgram*>(registry().begin(), registry().end());
}

GLProgram* GLProgram::createWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
    auto* program = new GLProgram();
    if (!program->initWithSources(vertexSource, fragmentSource)) {
        program->release();
        return nullptr;
    }
    program->autorelease();
    return program;
}

bool GLProgram::initWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
    vertexSource_ = vertexSource;
    fragmentSource_ = fragmentSource;
    // Without a context the program is only recorded; `reload` builds it later.
    if (!hasContext()) return true;
    return compile();
}

bool GLProgram::compile() {
    // Both stages are compiled before either result is checked, so one attempt logs the errors of
    // both.
    vertexShader_ = compileShader(GL_VERTEX_SHADER, vertexSource_);
    fragmentShader_ = compileShader(GL_FRAGMENT_SHADER, fragmentSource_);
    if (!vertexShader_ || !fragmentShader_) {
        if (vertexShader_) glDeleteShader(vertexShader_);
        if (fragmentShader_) glDeleteShader(fragmentShader_);
        vertexShader_ = fragmentShader_ = 0;
        return false;
    }
    program_ = glCreateProgram();
    generation_ = GLContext::generation();
    glAttachShader(program_, vertexShader_);
    glAttachShader(program_, fragmentShader_);
    return true;
}

// Binding a name again replaces its index, so the record holds one entry per name. Without a GL
// program the call just records.
void GLProgram::bindAttribLocation(const std::string& name, GLuint index) {
    auto it = std::find_if(attributes_.begin(), attributes_.end(),
                           [&](const std::pair<std::string, GLuint>& a) { return a.first == name; });
    if (it != attributes_.end()) it->second = index;
    else attributes_.emplace_back(name, index);
    if (program_) glBindAttribLocation(program_, index, name.c_str());
}

void GLProgram::bindStandardAttributes() {
    bindAttribLocation(kAttributeNamePosition, kVertexAttribPosition);
    bindAttribLocation(kAttributeNameColor, kVertexAttribColor);
    bindAttribLocation(kAttributeNameTexCoord, kVertexAttribTexCoord);
    bindAttribLocation(kAttributeNameAddColor, kVertexAttribAdditiveColor);
}

bool GLProgram::link() {
    // Set before the early return, so that reload also links a program whose link was requested
    // while no context existed.
    wantsLink_ = true;
    // Without a context the link waits for `reload`; with one, a program
    // that failed to compile cannot link.
    if (!program_) return !hasContext();
    glLinkProgram(program_);
    // The shaders are no longer needed once linked.
    if (vertexShader_) { glDetachShader(program_, vertexShader_); glDeleteShader(vertexShader_); }
    // Detaching matters: a shader deleted while still attached is merely marked and lives on with
    // the program.
    if (fragmentShader_) { glDetachShader(program_, fragmentShader_); glDeleteShader(fragmentShader_); }
    vertexShader_ = fragmentShader_ = 0;
    GLint ok = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    linked_ = ok == GL_TRUE;
    hasOwnUniforms_ = linked_ && findOwnUniforms();
    // An attribute that is declared but unused may be dropped by the linker and then yields -1,
    // which counts as not reading it.
    readsAdditiveColor_ = linked_ && glGetAttribLocation(program_, kAttributeNameAddColor) >= 0;
    if (!linked_) {
        GLint length = 0;
        glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &length);
        std::string text(length > 0 ? size_t(length) : 0, '\0');
        if (length > 0) glGetProgramInfoLog(program_, length, nullptr, &text[0]);
        log("GLProgram: failed to link program %u: %s", program_, text.c_str());
        glstate::deleteProgram(program_);
        program_ = 0;
    }
    return linked_;
}

// Walks the active uniforms and stops at the first that is not built in. A declared uniform that
// the linker dropped as unused does not appear here.
bool GLProgram::findOwnUniforms() const {
    GLint count = 0, longest = 0;
    glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program_, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    // The longest length includes the terminating null; the minimum of 1 keeps &name[0] a valid
    // place to write.
    std::string name(size_t(longest > 0 ? longest : 1), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program_, GLuint(i), GLsizei(name.size()), &length, &size, &type, &name[0]);
        std::string uniform(name.data(), size_t(length > 0 ? length : 0));
        if (uniform != kUniformNameMVPMatrix && uniform != kUniformNameTexture) return true;
    }
    return false;
}

// Call it after a successful link: linking assigns the locations and resets uniform values to
// zero, which is why the remembered matrix is dropped too.
void GLProgram::updateUniforms() {
    if (!program_ || !linked_) return;
    mvpLocation_ = glGetUniformLocation(program_, kUniformNameMVPMatrix);
    textureLocation_ = glGetUniformLocation(program_, kUniformNameTexture);
    hasUploadedMVP_ = false;
    use();
    if (textureLocation_ >= 0) glUniform1i(textureLocation_, 0);
}

void GLProgram::use() { glstate::useProgram(program_); }

void GLProgram::setUniformsForBuiltins() { setUniformsForBuiltins(GLMat4::identity()); }

// Uniform values stay with their program, so comparing with this program's last upload holds even
// if others were used in between. When nothing changed it returns before use, so a caller about to
// draw must call use itself.
void GLProgram::setUniformsForBuiltins(const GLMat4& modelView) {
    if (mvpLocation_ < 0 || !program_) return;
    // The model-view applies first, then the projection: a point (10, 0) moved by tx = 5 is
    // projected as (15, 0).
    GLMat4 mvp = glstate::projection() * modelView;
    if (hasUploadedMVP_ && mvp == uploadedMVP_) return;
    uploadedMVP_ = mvp;
    hasUploadedMVP_ = true;
    use();
    glUniformMatrix4fv(mvpLocation_, 1, GL_FALSE, mvp.m);
}

// Gives -1 for an unknown name or without a program; the setters below ignore that location, so
// results can be passed on unchecked.
GLint GLProgram::uniformLocation(const std::string& name) const {
    return program_ ? glGetUniformLocation(program_, name.c_str()) : -1;
}

GLint GLProgram::attribLocation(const std::string& name) const {
    return program_ ? glGetAttribLocation(program_, name.c_str()) : -1;
}

void GLProgram::setUniform1i(GLint location, GLint v) {
    if (location < 0 || !program_) return;
    use();
    glUniform1i(location, v);
}

void GLProgram::setUniform1f(GLint location, GLfloat v) {
    if (location < 0 || !program_) return;
    use();
    glUniform1f(location, v);
}

void GLProgram::setUniform2f(GLint location, GLfloat x, GLfloat y) {
    if (location < 0 || !program_) return;
    use();
    glUniform2f(location, x, y);
}

void GLProgram::setUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    if (location < 0 || !program_) return;
    use();
    glUniform4f(location, x, y, z, w);
}

void GLProgram::setUniform1fv(GLint location, const GLfloat* values, GLsizei count) {
    if (location < 0 || !program_ || count <= 0) return;
    use();
    glUniform1fv(location, count, values);
}

void GLProgram::setUniformMatrix4(GLint location, const GLMat4& m) {
    if (location < 0 || !program_) return;
    use();
    glUniformMatrix4fv(location, 1, GL_FALSE, m.m);
}

// Sources, attribute bindings and wantsLink_ survive, being what reload builds from.
void GLProgram::forgetGLObjects() {
    program_ = vertexShader_ = fragmentShader_ = 0;
    linked_ = false;
    hasOwnUniforms_ = false;
    mvpLocation_ = textureLocation_ = -1;
    hasUploadedMVP_ = false;
}

bool GLProgram::reload() {
    // Still alive in this context: nothing to rebuild.
    if (program_ && hasContext() && generation_ == GLContext::generation()) return linked_ || !wantsLink_;
    forgetGLObjects();
    if (!hasContext() || !compile()) return false;
    // Locations are fixed at link time, so the recorded bindings have to reach the new program
    // before link.
    for (const auto& attribute : attributes_) glBindAttribLocation(program_, attribute.second, attribute.first.c_str());
    if (!wantsLink_) return true;
    if (!link()) return false;
    // The new link may assign other locations, and the sampler unit must be set again.
    updateUniforms();
    return true;
}

}  // namespace engine
