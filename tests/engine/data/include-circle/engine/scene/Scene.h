#pragma once
// Reaches a binding: only the registration lists call them, through
// declarations.
#include "engine/sprites/lua_Sprite.h"
