#pragma once
// Argument types of the render classes' script surface whose values are
// checked, so that a bad value is reported like any other bad argument.
#include "engine/renderer/gl/GL.h"
#include "engine/script/LuaBinding.h"
#include "engine/renderer/gl/PixelFormat.h"

namespace engine::script {

// A GL blend factor (GL_ZERO, GL_ONE, GL_SRC_COLOR ... GL_SRC_ALPHA_SATURATE).
struct BlendFactor {
    unsigned value;
};

template <>
struct Arg<BlendFactor> {
    static bool check(lua_State* L, int i) {
        if (!lua_isnumber(L, i)) return false;
        const unsigned v = detail::numberTo<unsigned>(lua_tonumber(L, i));
        return v == GL_ZERO || v == GL_ONE || (v >= GL_SRC_COLOR && v <= GL_SRC_ALPHA_SATURATE);
    }
    static const char* expected() { return "GL blend factor"; }
    static BlendFactor get(lua_State* L, int i) { return {detail::numberTo<unsigned>(lua_tonumber(L, i))}; }
};

// A pixel format code, 0 (RGBA8888) ... 7 (RGB5A1).
struct PixelFormatCode {
    PixelFormat value;
};

template <>
struct Arg<PixelFormatCode> {
    static bool check(lua_State* L, int i) {
        PixelFormat format;
        return lua_isnumber(L, i) && pixelFormatFromCode(detail::numberTo<int>(lua_tonumber(L, i)), &format);
    }
    static const char* expected() { return "pixel format 0..7"; }
    static PixelFormatCode get(lua_State* L, int i) {
        PixelFormatCode code{PixelFormat::RGBA8888};
        pixelFormatFromCode(detail::numberTo<int>(lua_tonumber(L, i)), &code.value);
        return code;
    }
};

}  // namespace engine::script
