#pragma once
// varn-run's look at the start-up script "su" before the game boots: where
// World's search paths will find it, whether it opens as World opens it (a
// protected file under the setting "key_afile") and whether it compiles, so
// that a game that cannot start says why before any window opens.
#include <string>

namespace varn_runner {

// The first of the places World looks in (the patch folders of the
// writable path, then the game's own folders); empty when there is none.
std::string findStartupScript(const std::string& gameDir, const std::string& writable);

// Why the start-up script at `path` does not open; empty when it opens,
// with its text in `code`. `settingsFound` tells whether a settings file
// was read (the message says where a missing key was looked for).
std::string whyStartupScriptFails(const std::string& path, bool settingsFound, std::string* code);

// The compiler's message ("PATH:LINE: reason") when `code` does not
// compile; empty when it does. A state of its own: nothing runs.
std::string compileError(const std::string& path, const std::string& code);

}  // namespace varn_runner
