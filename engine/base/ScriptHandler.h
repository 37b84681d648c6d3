#pragma once
// A script function handed to a native operation, by its handler id (see
// engine/script/ScriptHandlers.h): a plain value that native headers can
// hold without knowing the script runtime.

namespace engine::script {

// The binding helper turns a Lua function argument into a fresh handler;
// the receiver owns it and must release it (releaseHandler) when done.
struct Handler {
    int id = 0;
    explicit operator bool() const { return id > 0; }
};

}  // namespace engine::script
