/*
 * Fills a Lua state with the engine's script classes by running lists of registration functions
 * against it. Each function declares its class on the state it is given, so the lists are constant
 * and serve any number of states. The core list runs as a plain call; the layout and WebSocket
 * openers have the signature Lua can call directly.
 */
#include "engine/script/EngineBindings.h"

namespace engine {

namespace {

using Registration = void (*)(lua_State* L);

// A base must stand above its derived classes: setClassBase links two class tables only if both
// already exist on the state, and otherwise returns without an error. With bindRef below
// bindScheduler, for example, Scheduler would not find Ref's methods. A function declared in the
// header but absent from these lists compiles, yet its class stays nil in scripts.
const Registration kCoreBindings[] = {
    script::bindRef,
    script::bindPoint,
    script::bindSize,
    script::bindRect,
    script::bindColor3B,
    script::bindColor4B,
    script::bindColor4F,
    script::bindInteger,
    script::bindFloat,
    script::bindDouble,
    script::bindBool,
    script::bindString,
    script::bindArray,
    script::bindDictionary,
    script::bindFileUtils,
    script::bindUserDefaults,
    script::bindNotificationCenter,
    script::bindAffineTransform,
    script::bindNode,
    script::bindScene,
    script::bindLayer,
    script::bindScheduler,
    script::bindActionManager,
    script::bindAction,
    script::bindFiniteTimeAction,
    script::bindIntervalAction,
    script::bindInstantAction,
    script::bindBezierConfig,
    script::bindDelayTime,
    script::bindMoveBy,
    script::bindMoveTo,
    script::bindScaleTo,
    script::bindScaleBy,
    script::bindRotateTo,
    script::bindRotateBy,
    script::bindBezierBy,
    script::bindBezierTo,
    script::bindShow,
    script::bindHide,
    script::bindCallFunc,
    script::bindSequence,
    script::bindSpawn,
    script::bindRepeat,
    script::bindRepeatForever,
    script::bindTintTo,
    script::bindFadeTo,
    script::bindFadeIn,
    script::bindFadeOut,
    script::bindColorTransformTo,
    script::bindSpeed,
    script::bindDirector,
    script::bindGLProgram,
    script::bindGLProgramCache,
    script::bindTexture2D,
    script::bindTextureCache,
    script::bindSpriteFrame,
    script::bindSpriteFrameCache,
    script::bindSprite,
    script::bindSpriteBatchNode,
    script::bindAnimation,
    script::bindAnimationCache,
    script::bindAnimate,
    script::bindRenderTexture,
    script::bindScrollView,
    script::bindLabelBase,
    script::bindLabelTTF,
    script::bindLabelBMFont,
    script::bindPointArray,
    script::bindDrawNode,
    script::bindShapeNode,
    script::bindCircleShape,
    script::bindRectShape,
    script::bindPointShape,
    script::bindPolygonShape,
    script::bindClippingNode,
    script::bindScale9Sprite,
    script::bindControl,
    script::bindControlButton,
    script::bindEditBox,
    script::bindProfiler,
};

const Registration kLayoutBindings[] = {
    script::bindLayoutValue,
    script::bindNodeLoader,
    script::bindNodeLoaderLibrary,
    script::bindLayoutAnimationManager,
    script::bindLayoutReader,
    script::bindLayoutProxy,
};

}  // namespace

// Meant to run once per state: declareClass hands back an existing table, but addVariant appends
// to an overload set without checking for duplicates.
void registerEngineBindings(lua_State* L) {
    for (Registration bind : kCoreBindings) bind(L);
}

int openLayoutBindings(lua_State* L) {
    for (Registration bind : kLayoutBindings) bind(L);
    // No results for Lua: declareClass has already set each class as a global under its name.
    return 0;
}

int script::openWebSocketBindings(lua_State* L) {
    bindWebSocket(L);
    return 0;
}

}  // namespace engine
