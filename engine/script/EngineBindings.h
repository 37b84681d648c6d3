#pragma once
// The engine's script bindings. Each script class is one registration
// function in lua_<ScriptName>.cpp beside the class it binds (a layer above
// both that class and the script runtime); the lists in EngineBindings.cpp
// call them in order, bases before derived classes.
//
// The lists live in the script runtime, which opens the core bindings on
// every new state, and reach the bindings through the declarations below
// alone: this header includes nothing of the modules, so the runtime gains
// no include of them (the bindings include the runtime, never the other
// way round) and the module folders keep their layering.
#include <lua.hpp>

namespace engine {

// Registers the core bindings on the state.
void registerEngineBindings(lua_State* L);

// The layout reader's script bindings (reader, node loader library,
// animation manager, values, proxy). Not part of the core bindings: the
// host opens them on each new state (LuaSystem, after the game's module).
int openLayoutBindings(lua_State* L);

namespace script {

// The WebSocket client's script class; the Lua runtime opens it after the
// game's binding module (LuaSystem::init). A lua_CFunction.
int openWebSocketBindings(lua_State* L);

// Core, in registration order.
void bindRef(lua_State* L);             // base/lua_Ref.cpp
void bindPoint(lua_State* L);           // base/lua_Point.cpp
void bindSize(lua_State* L);            // base/lua_Size.cpp
void bindRect(lua_State* L);            // base/lua_Rect.cpp
void bindColor3B(lua_State* L);         // base/lua_Color3B.cpp
void bindColor4B(lua_State* L);         // base/lua_Color4B.cpp
void bindColor4F(lua_State* L);         // base/lua_Color4F.cpp
void bindInteger(lua_State* L);         // base/lua_Integer.cpp
void bindFloat(lua_State* L);           // base/lua_Float.cpp
void bindDouble(lua_State* L);          // base/lua_Double.cpp
void bindBool(lua_State* L);            // base/lua_Bool.cpp
void bindString(lua_State* L);          // base/lua_String.cpp
void bindArray(lua_State* L);           // base/lua_Array.cpp
void bindDictionary(lua_State* L);      // base/lua_Dictionary.cpp
void bindFileUtils(lua_State* L);       // platform/lua_FileUtils.cpp
void bindUserDefaults(lua_State* L);    // platform/lua_UserDefaults.cpp
void bindNotificationCenter(lua_State* L); // events/lua_NotificationCenter.cpp
void bindAffineTransform(lua_State* L); // base/lua_AffineTransform.cpp
void bindNode(lua_State* L);            // scene/lua_Node.cpp
void bindScene(lua_State* L);           // scene/lua_Scene.cpp
void bindLayer(lua_State* L);           // scene/lua_Layer.cpp
void bindScheduler(lua_State* L);       // scheduler/lua_Scheduler.cpp
void bindActionManager(lua_State* L);   // actions/lua_ActionManager.cpp
void bindAction(lua_State* L);          // actions/lua_Action.cpp
void bindFiniteTimeAction(lua_State* L); // actions/lua_FiniteTimeAction.cpp
void bindIntervalAction(lua_State* L);  // actions/lua_IntervalAction.cpp
void bindInstantAction(lua_State* L);   // actions/lua_InstantAction.cpp
void bindBezierConfig(lua_State* L);    // actions/lua_BezierConfig.cpp
void bindDelayTime(lua_State* L);       // actions/lua_DelayTime.cpp
void bindMoveBy(lua_State* L);          // actions/lua_MoveBy.cpp
void bindMoveTo(lua_State* L);          // actions/lua_MoveTo.cpp
void bindScaleTo(lua_State* L);         // actions/lua_ScaleTo.cpp
void bindScaleBy(lua_State* L);         // actions/lua_ScaleBy.cpp
void bindRotateTo(lua_State* L);        // actions/lua_RotateTo.cpp
void bindRotateBy(lua_State* L);        // actions/lua_RotateBy.cpp
void bindBezierBy(lua_State* L);        // actions/lua_BezierBy.cpp
void bindBezierTo(lua_State* L);        // actions/lua_BezierTo.cpp
void bindShow(lua_State* L);            // actions/lua_Show.cpp
void bindHide(lua_State* L);            // actions/lua_Hide.cpp
void bindCallFunc(lua_State* L);        // actions/lua_CallFunc.cpp
void bindSequence(lua_State* L);        // actions/lua_Sequence.cpp
void bindSpawn(lua_State* L);           // actions/lua_Spawn.cpp
void bindRepeat(lua_State* L);          // actions/lua_Repeat.cpp
void bindRepeatForever(lua_State* L);   // actions/lua_RepeatForever.cpp
void bindTintTo(lua_State* L);          // actions/lua_TintTo.cpp
void bindFadeTo(lua_State* L);          // actions/lua_FadeTo.cpp
void bindFadeIn(lua_State* L);          // actions/lua_FadeIn.cpp
void bindFadeOut(lua_State* L);         // actions/lua_FadeOut.cpp
void bindColorTransformTo(lua_State* L); // actions/lua_ColorTransformTo.cpp
void bindSpeed(lua_State* L);           // actions/lua_Speed.cpp
void bindDirector(lua_State* L);        // director/lua_Director.cpp
void bindGLProgram(lua_State* L);       // renderer/gl/lua_GLProgram.cpp
void bindGLProgramCache(lua_State* L);  // renderer/gl/lua_GLProgramCache.cpp
void bindTexture2D(lua_State* L);       // renderer/gl/lua_Texture2D.cpp
void bindTextureCache(lua_State* L);    // textures/lua_TextureCache.cpp
void bindSpriteFrame(lua_State* L);     // sprites/lua_SpriteFrame.cpp
void bindSpriteFrameCache(lua_State* L); // sprites/lua_SpriteFrameCache.cpp
void bindSprite(lua_State* L);          // sprites/lua_Sprite.cpp
void bindSpriteBatchNode(lua_State* L); // sprites/lua_SpriteBatchNode.cpp
void bindAnimation(lua_State* L);       // sprites/lua_Animation.cpp
void bindAnimationCache(lua_State* L);  // sprites/lua_AnimationCache.cpp
void bindAnimate(lua_State* L);         // sprites/lua_Animate.cpp
void bindRenderTexture(lua_State* L);   // sprites/lua_RenderTexture.cpp
void bindScrollView(lua_State* L);      // ui/lua_ScrollView.cpp
void bindLabelBase(lua_State* L);       // label/lua_LabelBase.cpp
void bindLabelTTF(lua_State* L);        // label/lua_LabelTTF.cpp
void bindLabelBMFont(lua_State* L);     // label/lua_LabelBMFont.cpp
void bindPointArray(lua_State* L);      // draw/lua_PointArray.cpp
void bindDrawNode(lua_State* L);        // draw/lua_DrawNode.cpp
void bindShapeNode(lua_State* L);       // draw/lua_ShapeNode.cpp
void bindCircleShape(lua_State* L);     // draw/lua_CircleShape.cpp
void bindRectShape(lua_State* L);       // draw/lua_RectShape.cpp
void bindPointShape(lua_State* L);      // draw/lua_PointShape.cpp
void bindPolygonShape(lua_State* L);    // draw/lua_PolygonShape.cpp
void bindClippingNode(lua_State* L);    // draw/lua_ClippingNode.cpp
void bindScale9Sprite(lua_State* L);    // ui/lua_Scale9Sprite.cpp
void bindControl(lua_State* L);         // ui/lua_Control.cpp
void bindControlButton(lua_State* L);   // ui/lua_ControlButton.cpp
void bindEditBox(lua_State* L);         // ui/lua_EditBox.cpp
void bindProfiler(lua_State* L);        // profiler/lua_Profiler.cpp

// Layout reader, in registration order.
void bindLayoutValue(lua_State* L);     // layout/lua_LayoutValue.cpp
void bindNodeLoader(lua_State* L);      // layout/lua_NodeLoader.cpp
void bindNodeLoaderLibrary(lua_State* L); // layout/lua_NodeLoaderLibrary.cpp
void bindLayoutAnimationManager(lua_State* L); // layout/lua_LayoutAnimationManager.cpp
void bindLayoutReader(lua_State* L);    // layout/lua_LayoutReader.cpp
void bindLayoutProxy(lua_State* L);     // layout/lua_LayoutProxy.cpp

void bindWebSocket(lua_State* L);  // network/lua_WebSocket.cpp

}  // namespace script

}  // namespace engine
