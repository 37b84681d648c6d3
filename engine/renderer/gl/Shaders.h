#pragma once
// Sources of the built-in shaders, GLSL ES 1.00 (`#version 100`). Effects
// that bring their own fragment shader pair it with the position-texture-
// colour vertex shader, whose varyings are v_fragmentColor and v_texCoord.
namespace engine {

extern const char* const kShaderPositionTextureVert;
extern const char* const kShaderPositionTextureFrag;
extern const char* const kShaderPositionTextureColorVert;
extern const char* const kShaderPositionTextureColorFrag;
extern const char* const kShaderPositionTextureColorAdditiveVert;
extern const char* const kShaderPositionTextureColorAdditiveFrag;
extern const char* const kShaderPositionTextureA8ColorFrag;
extern const char* const kShaderPositionColorVert;
extern const char* const kShaderPositionColorFrag;
extern const char* const kShaderGlyphA8Frag;
extern const char* const kShaderPositionTextureColorAlphaTestFrag;

}  // namespace engine
