#pragma once
// Named shader programs, with the engine's built-in ones loaded at start and
// rebuilt after a re-created GL context.
#include <map>
#include <string>

#include "engine/base/Ref.h"
#include "engine/renderer/gl/GLProgram.h"

namespace engine {

// Names of the built-in programs.
extern const char* const kProgramPositionTexture;               // "ShaderPositionTexture"
extern const char* const kProgramPositionTextureColor;          // "ShaderPositionTextureColor"
extern const char* const kProgramPositionTextureColorAdditive;  // sprites: tint plus additive colour
extern const char* const kProgramPositionTextureA8Color;        // "ShaderPositionTextureA8Color"
extern const char* const kProgramPositionColor;                 // "ShaderPositionColor"
extern const char* const kProgramGlyphA8;  // labels: alpha-only glyph pages, premultiplied colour
// Drops fragments whose alpha is at most the uniform u_alpha_value (clipping stencils).
extern const char* const kProgramPositionTextureColorAlphaTest;

class GLProgramCache {
public:
    static GLProgramCache& instance();

    // Builds the built-in programs (again) in the current context.
    void loadDefaultPrograms();
    // After a re-created context: rebuilds every live program (built-in and
    // custom ones held by nodes) from its recorded sources and bindings.
    void reloadAllPrograms();

    GLProgram* programForKey(const std::string& key) const;
    void addProgram(GLProgram* program, const std::string& key);
    void removeProgram(const std::string& key);
    void clear();

private:
    GLProgramCache() = default;
    std::map<std::string, RefPtr<GLProgram>> programs_;
};

}  // namespace engine
