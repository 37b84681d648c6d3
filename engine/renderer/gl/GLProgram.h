#pragma once
// A linked GL shader program. It keeps its sources, attribute bindings and
// linked state so that `reload` can rebuild it in a re-created GL context;
// objects holding the program keep their pointer across the loss.
//
// Conventions shared by every engine shader (GLSL ES 1.00):
//   attributes  a_position (0), a_color (1), a_texCoord (2), a_addColor (3)
//   uniforms    u_MVPMatrix (mat4, the built-in projection), u_texture (sampler2D, unit 0)
//   varyings    v_fragmentColor (vec4), v_texCoord (vec2), v_addColor (vec4)
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/renderer/gl/GL.h"
#include "engine/renderer/gl/GLMat4.h"

namespace engine {

extern const char* const kAttributeNamePosition;   // "a_position"
extern const char* const kAttributeNameColor;      // "a_color"
extern const char* const kAttributeNameTexCoord;   // "a_texCoord"
extern const char* const kAttributeNameAddColor;   // "a_addColor"
extern const char* const kUniformNameMVPMatrix;    // "u_MVPMatrix"
extern const char* const kUniformNameTexture;      // "u_texture"

class GLProgram : public Ref {
public:
    // Autoreleased; null (with the compiler's log) when a shader fails to compile.
    static GLProgram* createWithSources(const std::string& vertexSource, const std::string& fragmentSource);
    ~GLProgram() override;

    bool initWithSources(const std::string& vertexSource, const std::string& fragmentSource);
    // Recorded and re-applied by `reload`; takes effect at the next `link`.
    void bindAttribLocation(const std::string& name, GLuint index);
    // Binds the engine's three standard attributes (and a_addColor).
    void bindStandardAttributes();
    // Logs the linker's message and returns false on failure.
    bool link();
    // Looks up the built-in uniforms (the MVP matrix, the sampler).
    void updateUniforms();

    void use();
    // Uploads the current projection (and the given model-view) when it changed.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const GLMat4& modelView);

    GLint uniformLocation(const std::string& name) const;
    GLint attribLocation(const std::string& name) const;
    void setUniform1i(GLint location, GLint v);
    void setUniform1f(GLint location, GLfloat v);
    void setUniform2f(GLint location, GLfloat x, GLfloat y);
    void setUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
    void setUniform1fv(GLint location, const GLfloat* values, GLsizei count);
    void setUniformMatrix4(GLint location, const GLMat4& m);

    GLuint programId() const { return program_; }
    bool isLinked() const { return linked_; }
    // Whether the linked program has uniforms besides the built-in ones:
    // the renderer then draws each of its commands alone, at once, with the
    // values set before the command was submitted.
    bool hasOwnUniforms() const { return hasOwnUniforms_; }
    // Whether the linked program reads a_addColor (the renderer then feeds
    // it the additive colours of sprites, or zero).
    bool readsAdditiveColor() const { return readsAdditiveColor_; }
    const std::string& vertexSource() const { return vertexSource_; }
    const std::string& fragmentSource() const { return fragmentSource_; }

    // Context lost: forget the GL names without deleting them (they died
    // with the old context).
    void forgetGLObjects();
    // Rebuilds the program in a new context: compile, re-bind the recorded
    // attributes, link (if it was linked) and update the uniforms. A program
    // whose GL objects belong to the current context is left as it is.
    bool reload();

    // Every live program, so a re-created context can rebuild them all.
    static std::vector<GLProgram*> livePrograms();

private:
    GLProgram();
    bool compile();
    bool findOwnUniforms() const;

    std::string vertexSource_, fragmentSource_;
    std::vector<std::pair<std::string, GLuint>> attributes_;
    GLuint program_ = 0, vertexShader_ = 0, fragmentShader_ = 0;
    uint64_t generation_ = 0;  // the GL context the names belong to
    bool linked_ = false;
    bool hasOwnUniforms_ = false;
    bool readsAdditiveColor_ = false;
    bool wantsLink_ = false;
    GLint mvpLocation_ = -1, textureLocation_ = -1;
    GLMat4 uploadedMVP_;
    bool hasUploadedMVP_ = false;
};

}  // namespace engine
