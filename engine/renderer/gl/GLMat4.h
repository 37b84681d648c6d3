#pragma once
// Column-major 4x4 matrix, enough for the 2D projection and the model-view
// of nodes drawn through a transform.
#include "engine/base/Geometry.h"

namespace engine {

struct GLMat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static GLMat4 identity() { return {}; }
    // Orthographic projection mapping [left, right] x [bottom, top] to clip space.
    static GLMat4 ortho(float left, float right, float bottom, float top, float zNear = -1024,
                        float zFar = 1024) {
        GLMat4 r;
        r.m[0] = 2 / (right - left);
        r.m[5] = 2 / (top - bottom);
        r.m[10] = -2 / (zFar - zNear);
        r.m[12] = -(right + left) / (right - left);
        r.m[13] = -(top + bottom) / (top - bottom);
        r.m[14] = -(zFar + zNear) / (zFar - zNear);
        return r;
    }
    static GLMat4 fromAffine(const AffineTransform& t) {
        GLMat4 r;
        r.m[0] = t.a; r.m[1] = t.b; r.m[4] = t.c; r.m[5] = t.d; r.m[12] = t.tx; r.m[13] = t.ty;
        return r;
    }
    GLMat4 operator*(const GLMat4& o) const {
        GLMat4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
                r.m[c * 4 + row] = s;
            }
        return r;
    }
    bool operator==(const GLMat4& o) const {
        for (int i = 0; i < 16; ++i)
            if (m[i] != o.m[i]) return false;
        return true;
    }
    bool operator!=(const GLMat4& o) const { return !(*this == o); }
};

}  // namespace engine
