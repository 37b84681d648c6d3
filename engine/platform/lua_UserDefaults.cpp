/*
 * Exposes the persistent value store to Lua as the class UserDefaults, reached through
 * getInstance. Setters, deletion and flush are bound directly, while the getters go through
 * lambdas that make the fallback argument optional.
 */
#include "engine/platform/UserDefaults.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// UserDefaults: small values kept across runs in the writable folder (a plain singleton).
void bindUserDefaults(lua_State* L) {
    Module(L).klass<UserDefaults>("UserDefaults")
        .fn("getInstance", [] { return &UserDefaults::instance(); })
        .method("getIntegerForKey",
                [](UserDefaults* self, const std::string& key, std::optional<int> fallback) {
                    // The default argument in the C++ declaration is not part of the function's
                    // type, so the lambda has to supply it: without a fallback, a missing key
                    // reads as 0.
                    return self->getIntegerForKey(key, fallback.value_or(0));
                })
        .fn("setIntegerForKey", &UserDefaults::setIntegerForKey)
        .method("getStringForKey",
                [](UserDefaults* self, const std::string& key, std::optional<std::string> fallback) {
                    // Without a fallback the script gets an empty string for a missing key, not
                    // nil.
                    return self->getStringForKey(key, fallback.value_or(std::string()));
                })
        .fn("setStringForKey", &UserDefaults::setStringForKey)
        .method("getBoolForKey",
                [](UserDefaults* self, const std::string& key, std::optional<bool> fallback) {
                    // A missing key reads as false unless the script passes true.
                    return self->getBoolForKey(key, fallback.value_or(false));
                })
        .fn("setBoolForKey", &UserDefaults::setBoolForKey)
        .method("getDoubleForKey",
                [](UserDefaults* self, const std::string& key, std::optional<double> fallback) {
                    return self->getDoubleForKey(key, fallback.value_or(0));
                })
        .fn("setDoubleForKey", &UserDefaults::setDoubleForKey)
        .fn("deleteValueForKey", &UserDefaults::deleteValueForKey)
        .fn("flush", &UserDefaults::flush);
}

}  // namespace engine::script
