/*
 * GLSL ES 1.00 sources of the built-in programs, kept as strings to be compiled at run time. The
 * vertex stages transform the position by u_MVPMatrix and pass colours and texture coordinates on;
 * the fragment stages differ in how they combine these with the texel. A vertex and a fragment
 * source can be paired when the varyings the fragment stage reads are written by the vertex stage,
 * so several fragment sources fit the same vertex source.
 */
#include "engine/renderer/gl/Shaders.h"

namespace engine {

// The text begins right after the opening parenthesis because #version must come before anything
// else but comments and white space.
const char* const kShaderPositionTextureVert = R"(#version 100
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Fragment shaders have no default precision for floats, so each source declares one.
const char* const kShaderPositionTextureFrag = R"(#version 100
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

// Vertex floats default to highp, so the varyings name their lower precision explicitly.
const char* const kShaderPositionTextureColorVert = R"(#version 100
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The tint multiplies all four channels: a texel of 0.8 throughout with a tint of 0.5 throughout
// gives 0.4 throughout, which fades a premultiplied texel evenly.
const char* const kShaderPositionTextureColorFrag = R"(#version 100
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord);
}
)";

// The sprite program: the tint colour multiplies the texel, then the
// additive colour is added in proportion to the texel's coverage, so fully
// transparent texels stay transparent whatever the offset.
const char* const kShaderPositionTextureColorAdditiveVert = R"(#version 100
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
attribute vec4 a_addColor;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
varying mediump vec4 v_addColor;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_addColor = a_addColor;
}
)";

// The colour offset is scaled by the tinted alpha before the alpha offset is added, so the order
// of the two additions matters. With texel (0.4, 0.4, 0.4, 0.8), tint (1, 1, 1, 0.5) and offset
// (0.5, 0.5, 0.5, 0.25), c starts as 0.4 in all channels; rgb becomes 0.4 + 0.5 * 0.4 = 0.6 and
// alpha 0.4 + 0.25 * 0.8 = 0.6.
const char* const kShaderPositionTextureColorAdditiveFrag = R"(#version 100
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying mediump vec4 v_addColor;
uniform sampler2D u_texture;
void main() {
    vec4 texel = texture2D(u_texture, v_texCoord);
    vec4 c = v_fragmentColor * texel;
    c.rgb += v_addColor.rgb * c.a;
    c.a += v_addColor.a * texel.a;
    gl_FragColor = clamp(c, 0.0, 1.0);
}
)";

// Alpha-only textures: the colour comes from the vertices.
const char* const kShaderPositionTextureA8ColorFrag = R"(#version 100
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(u_texture, v_texCoord).a);
}
)";

// For untextured shapes: it has no texture coordinate, so it cannot feed the fragment stages that
// sample a texture.
const char* const kShaderPositionColorVert = R"(#version 100
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_fragmentColor;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const char* const kShaderPositionColorFrag = R"(#version 100
precision mediump float;
varying lowp vec4 v_fragmentColor;
void main() {
    gl_FragColor = v_fragmentColor;
}
)";

// Alpha-only glyph pages: the coverage scales the premultiplied vertex colour.
const char* const kShaderGlyphA8Frag = R"(#version 100
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord).a;
}
)";

// The test uses the alpha after tinting, so fading a sprite can remove pixels: with a threshold of
// 0.5, texel alpha 0.6 and tint alpha 0.8 give 0.48 and the pixel is dropped. Equality is dropped
// too, so a threshold of 0 still removes fully transparent pixels. A discarded pixel writes
// neither colour, depth nor stencil.
const char* const kShaderPositionTextureColorAlphaTestFrag = R"(#version 100
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_alpha_value;
void main() {
    vec4 c = v_fragmentColor * texture2D(u_texture, v_texCoord);
    if (c.a <= u_alpha_value) discard;
    gl_FragColor = c;
}
)";

}  // namespace engine
