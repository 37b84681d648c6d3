#pragma once
#include "engine/sprites/Sprite.h"
#include "engine/script/Binding.h"
