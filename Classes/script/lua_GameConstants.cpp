#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {
namespace {

struct NamedNumber {
    const char* name;
    int value;
};

const NamedNumber kGameConstants[] = {
    {"kToolBarTopLeft", 1},     {"kToolBarTopRight", 2},     {"kToolBarMidLeft", 3},
    {"kToolBarMidRight", 4},    {"kToolBarBottomLeft", 5},   {"kToolBarBottomRight", 6},
    {"kInitSuccess", 0},        {"kInitFail", 1},            {"kLoginSuccess", 2},
    {"kLoginNetworkError", 3},  {"kLoginNoNeed", 4},         {"kLoginFail", 5},
    {"kLoginCancel", 6},        {"kLogoutSuccess", 7},       {"kLogoutFail", 8},
    {"kPlatformEnter", 9},      {"kPlatformBack", 10},       {"kPausePage", 11},
    {"kExitPage", 12},          {"kAntiAddictionQuery", 13}, {"kRealNameRegister", 14},
    {"kAccountSwitchSuccess", 15}, {"kAccountSwitchFail", 16},
};

}  // namespace

/// GameConstants: tool-bar places for showToolBar and the user action result codes that
/// arrive first in "onActionResult".
void bindGameConstants(engine::script::Module& m) {
    for (const NamedNumber& c : kGameConstants) m.constant(c.name, c.value);
}

}  // namespace varn
