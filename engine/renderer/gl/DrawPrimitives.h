#pragma once
// Immediate drawing of untextured shapes in world coordinates (debug
// outlines, solid rectangles), for custom draw commands. `initPrimitives`
// looks up the position-colour program; call it again after a re-created
// GL context.
#include "engine/base/Geometry.h"

namespace engine {
namespace primitives {

void initPrimitives();
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);

}  // namespace primitives
}  // namespace engine
