// One pass of a separable Gaussian blur: the centre tap and radius - 1 taps
// on each side along `direction`, `pixelSize` apart, weighted by `weights`
// (centre first).
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform vec2 pixelSize;
uniform vec2 direction;
uniform int radius;
uniform float weights[64];

void main() {
    vec4 sum = texture2D(u_texture, v_texCoord) * weights[0];
    vec2 stepAlong = pixelSize * direction;
    for (int i = 1; i < 64; i++) {
        if (i >= radius) break;
        vec2 offset = stepAlong * float(i);
        sum += texture2D(u_texture, v_texCoord + offset) * weights[i];
        sum += texture2D(u_texture, v_texCoord - offset) * weights[i];
    }
    gl_FragColor = sum * v_fragmentColor;
}
