#pragma once
// A binding of a class of engine/base: a layer above engine/base and
// engine/script, so no circle with the runtime.
#include "engine/base/Ref.h"
#include "engine/script/Binding.h"
