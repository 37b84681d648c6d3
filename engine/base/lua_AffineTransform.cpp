/*
 * Registers the affine transform with Lua as a value type, exposing its six coefficients as fields
 * and binding its C++ member functions directly.
 */
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// AffineTransform: a 2D affine transform a, b, c, d, tx, ty.
void bindAffineTransform(lua_State* L) {
    // The quoted names are what scripts use, so renaming one breaks scripts while the C++ still
    // compiles. "new" takes no coefficients and starts from the identity.
    Module(L).value<AffineTransform>("AffineTransform")
        .field("a", &AffineTransform::a)
        .field("b", &AffineTransform::b)
        .field("c", &AffineTransform::c)
        .field("d", &AffineTransform::d)
        .field("tx", &AffineTransform::tx)
        .field("ty", &AffineTransform::ty)
        .fn("new", [] { return AffineTransform::identity(); })
        .fn("apply", &AffineTransform::apply)
        .fn("applySize", &AffineTransform::applySize)
        .fn("applyRect", &AffineTransform::applyRect)
        .fn("after", &AffineTransform::after)
        .fn("inverted", &AffineTransform::inverted)
        .fn("translated", &AffineTransform::translated)
        .fn("rotated", &AffineTransform::rotated)
        .fn("scaled", &AffineTransform::scaled)
        .fn("fuzzyEquals", &AffineTransform::fuzzyEquals);
}

}  // namespace engine::script
