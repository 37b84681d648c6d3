/*
 * Owns the process's single active script engine: replacing or removing it deletes the old one,
 * while forgetting only clears the pointer.
 */
#include "engine/base/ScriptEngine.h"

namespace engine {

ScriptEngineManager& ScriptEngineManager::instance() {
    static ScriptEngineManager manager;
    return manager;
}

void ScriptEngineManager::setScriptEngine(ScriptEngine* engine) {
    if (engine == engine_) return;
    removeScriptEngine();
    engine_ = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    ScriptEngine* engine = engine_;
    // Cleared before the delete, so a forget() made from the engine's destructor finds nothing to
    // clear.
    engine_ = nullptr;
    delete engine;
}

void ScriptEngineManager::forget(ScriptEngine* engine) {
    if (engine_ == engine) engine_ = nullptr;
}

}  // namespace engine
