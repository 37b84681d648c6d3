#pragma once
// The script runtime stands on engine/base.
#include "engine/base/Ref.h"
