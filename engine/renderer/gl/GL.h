#pragma once
// The one place that includes the OpenGL ES 2.0 headers. Everything drawn by
// the engine stays within ES 2.0 calls and GLSL ES 1.00 shaders, whatever
// newer context the driver hands out, so that it runs unchanged on devices.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
