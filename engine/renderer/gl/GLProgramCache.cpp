/*
 * Keeps shader programs by name and builds the engine's own set. `loadDefaultPrograms` fills the
 * map and can be run again, while `reloadAllPrograms` works from the list of live programs and so
 * also reaches those not stored here. The map holds a reference to each program, and lookups hand
 * out a plain pointer.
 */
#include "engine/renderer/gl/GLProgramCache.h"

#include "engine/base/Log.h"
#include "engine/renderer/gl/Shaders.h"

namespace engine {

const char* const kProgramPositionTexture = "ShaderPositionTexture";
const char* const kProgramPositionTextureColor = "ShaderPositionTextureColor";
const char* const kProgramPositionTextureColorAdditive = "ShaderPositionTextureColorAdditive";
const char* const kProgramPositionTextureA8Color = "ShaderPositionTextureA8Color";
const char* const kProgramPositionColor = "ShaderPositionColor";
const char* const kProgramGlyphA8 = "ShaderGlyphA8";
const char* const kProgramPositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";

GLProgramCache& GLProgramCache::instance() {
    static GLProgramCache cache;
    return cache;
}

void GLProgramCache::loadDefaultPrograms() {
    struct Builtin {
        const char* name;
        const char* vert;
        const char* frag;
    };
    // Several entries share one vertex shader and differ in the fragment shader alone.
    const Builtin builtins[] = {
        {kProgramPositionTexture, kShaderPositionTextureVert, kShaderPositionTextureFrag},
        {kProgramPositionTextureColor, kShaderPositionTextureColorVert, kShaderPositionTextureColorFrag},
        {kProgramPositionTextureColorAdditive, kShaderPositionTextureColorAdditiveVert,
         kShaderPositionTextureColorAdditiveFrag},
        {kProgramPositionTextureA8Color, kShaderPositionTextureColorVert, kShaderPositionTextureA8ColorFrag},
        {kProgramPositionColor, kShaderPositionColorVert, kShaderPositionColorFrag},
        {kProgramGlyphA8, kShaderPositionTextureColorVert, kShaderGlyphA8Frag},
        {kProgramPositionTextureColorAlphaTest, kShaderPositionTextureColorVert, kShaderPositionTextureColorAlphaTestFrag},
    };
    for (const Builtin& b : builtins) {
        GLProgram* existing = programForKey(b.name);
        if (existing) {
            // Rebuilding in place keeps pointers held elsewhere valid. A program already linked in
            // the current context is left alone.
            existing->reload();
            continue;
        }
        GLProgram* program = GLProgram::createWithSources(b.vert, b.frag);
        if (!program) {
            log("GLProgramCache: built-in program %s failed to build", b.name);
            continue;
        }
        // Attribute indices count only from the next link, so they are bound first.
        program->bindStandardAttributes();
        if (program->link()) program->updateUniforms();
        // Stored even if the link failed, so the next call finds it and tries `reload`.
        addProgram(program, b.name);
    }
}

void GLProgramCache::reloadAllPrograms() {
    for (GLProgram* program : GLProgram::livePrograms()) {
        if (!program->reload()) log("GLProgramCache: a program failed to rebuild after the context change");
    }
}

GLProgram* GLProgramCache::programForKey(const std::string& key) const {
    auto it = programs_.find(key);
    return it == programs_.end() ? nullptr : it->second.get();
}

void GLProgramCache::addProgram(GLProgram* program, const std::string& key) {
    // Replaces any program under the same key and drops the cache's reference to the old one; a
    // null program changes nothing.
    if (program) programs_[key] = RefPtr<GLProgram>(program);
}

void GLProgramCache::removeProgram(const std::string& key) { programs_.erase(key); }

void GLProgramCache::clear() { programs_.clear(); }

}  // namespace engine
