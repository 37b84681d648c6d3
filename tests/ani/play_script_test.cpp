// The script path: Lua creates an animation node through luaVarn, plays an
// action with both handlers and receives the end call-back; the binding's
// argument errors.
#include <gtest/gtest.h>

#include "engine/script/LuaBinding.h"
#include "play_Fixture.h"
#include "script/luaVarn.h"

using play_test::PlayFixture;

namespace {

// The parts body and eff_glow are sprites; fx has type 3 and is left to the script's handler. The
// first eff_glow key frame carries ff 2, fn 3 and lp 1, which the effect handler hears as
// eff_glow231. The second has none of these and gives eff_glow000, so absent fields count as 0 and
// are not taken over from the key before.
const char* kActor = R"({"ver": "1.0", "fps": 10, "type": "ani",
  "arm": {"name": "hero", "nodes": [
    {"name": "body", "img": "body.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
    {"name": "eff_glow", "img": "body.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
    {"name": "fx", "img": "fire", "v": 1, "type": 3, "x": 5, "y": -6, "z": 4, "pX": 0.5, "pY": 0.25, "r": 10,
     "kX": 1, "kY": 2}]},
  "ani": {"actions": {"atk": {"name": "atk", "fr": 5, "data": {
    "body": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "a": 100}, {"fi": 4, "v": 1, "x": 4, "y": 0}],
    "eff_glow": [{"fi": 0, "v": 1, "x": 0, "y": 0, "ff": 2, "fn": 3, "lp": 1, "a": 100},
                 {"fi": 4, "v": 1, "x": 1, "y": 0}]}}}},
  "ani_sub": {}})";

}  // namespace

class Script : public PlayFixture {
protected:
    void SetUp() override {
        // The bindings go into the Lua state of the base fixture, so its set-up runs first.
        PlayFixture::SetUp();
        tolua_luaVarn_open(L);
    }
    // Gives back the error text, or an empty string on success, so comparing with "" prints the
    // message of a failed Lua assert. Globals stay in the state, and one call can use what an
    // earlier one set.
    std::string run(const std::string& code) {
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            // A compile error and a runtime error each leave one message on the stack. It is
            // copied before the pop, after which Lua may free it.
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            return message;
        }
        return "";
    }
    // Hands a path over as a global and not as pasted code, so quotes and backslashes in it need
    // no escaping.
    void setString(const char* name, const std::string& value) {
        lua_pushstring(L, value.c_str());
        lua_setglobal(L, name);
    }
};

TEST_F(Script, CreatePlayAndHearTheEnd) {
    setString("folder", writeActor("hero", kActor, {"body.png"}));
    // The handler hears of fx once, during create; its y of −6 arrives as 6, so the sign is turned
    // on the way. effNum counts that part, spriteNum the other two. No time passes between the
    // plays, so the second "atk" replaces the first before either has started an effect.
    ASSERT_EQ(run(R"(
        made = {}; done = 0; effects = {}
        node = CCAniNode:create(folder, function(...) made[#made + 1] = {...} end, true, false, -1, -1)
        assert(node, "no node")
        -- the effect part is the script's to make: target, layer, img, name, x, y, z, anchor, rotations
        assert(#made == 1 and #made[1] == 12, "effect-node handler")
        local a = made[1]
        assert(a[3] == "fire" and a[4] == "fx" and a[5] == 5 and a[6] == 6 and a[7] == 4, "names and place")
        assert(a[8] == 0.5 and a[9] == 0.25 and a[10] == 10 and a[11] == 1 and a[12] == 2, "anchor and rotations")
        assert(node:effNum() == 1)
        assert(node:name() == "hero" and node:fps() == 10 and node:spriteNum() == 2)
        assert(node:isActionExisted("atk") and not node:isVer11())
        ok = node:play("atk", function() done = done + 1 end,
                       function(name, ff, fn, mode) effects[#effects + 1] = name .. ff .. fn .. mode end)
        assert(ok == true)
        assert(node:play("nothing", function() end, function() end) == false)
        ok = node:play("atk", function() done = done + 1 end,
                       function(name, ff, fn, mode) effects[#effects + 1] = name .. ff .. fn .. mode end)
        node:setSpeed(2)
        assert(node:speed() == 2)
        node:flipX(true)
        node:setScale(3)
        assert(node:getScaleX() == -3)
        two = CCAniNode:create(folder, "", function() end, false, false, -1, -1)
        assert(two and two:spf() > 0.09)
    )"), "");
    // The scene is a C++ object, so it is pushed with its type name before Lua can call addChild
    // on it.
    engine::script::pushRefByName(L, scene, "Scene");
    lua_setglobal(L, "scene");
    ASSERT_EQ(run("scene:addChild(node)"), "");
    advance(3, 10);  // 4 frames at 10 fps, twice as fast: the end after 0.2 s
    // "atk" was started twice, but the run that was replaced must not call back.
    EXPECT_EQ(global("done"), 1);
    // Each key frame of an effect track starts the effect, with its own values.
    ASSERT_EQ(run("assert(#effects == 2 and effects[1] == 'eff_glow231' and effects[2] == 'eff_glow000')"), "");
}

TEST_F(Script, SurplusAndWrongArgumentsRaiseTheBindingError) {
    setString("folder", writeActor("hero", kActor, {"body.png"}));
    // node is a Lua global here, so the later calls use this one.
    EXPECT_EQ(run("node = CCAniNode:create(folder, function() end, true, false, -1, -1)"), "");
    // The colon passes node as argument 1, so 'atk' is 2, the functions are 3 and 4, and the
    // surplus 4 is argument #5.
    const std::string surplus = run("node:play('atk', function() end, function() end, 4)");
    EXPECT_NE(surplus.find("error in function 'play'"), std::string::npos) << surplus;
    EXPECT_NE(surplus.find("argument #5"), std::string::npos) << surplus;
    // Counted the same way, the class is argument 1, the folder 2 and the number in the handler's
    // place #3.
    const std::string wrong = run("CCAniNode:create(folder, 1, true, false, -1, -1)");
    EXPECT_NE(wrong.find("error in function 'create'"), std::string::npos) << wrong;
    EXPECT_NE(wrong.find("argument #3 is 'number'; 'function' expected"), std::string::npos) << wrong;
    // An empty folder has the right type, so it raises no binding error: create answers nil.
    EXPECT_EQ(run("assert(CCAniNode:create('', function() end, true, false, -1, -1) == nil)"), "");
    // Neither function has a class name for the animation node. Their answers differ by one
    // letter, and each is held to its exact text.
    EXPECT_EQ(run("assert(CheckObjectType(node) == 'TypeError' and GetClassType(node) == 'TypeErrors')"), "");
    EXPECT_EQ(run("assert(CheckObjectType(createMySprite()) == 'Sprite')"), "");
}

TEST_F(Script, SpriteFunctionsFromFramesAndFiles) {
    const std::string dir = writeActor("hero", kActor, {"body.png"});
    // Loaded first, so that body.png is known as a sprite frame when the script asks for it.
    ASSERT_TRUE(engine::SpriteFrameCache::instance().addSpriteFramesWithFile(dir + "/actor.plist"));
    setString("image", dir + "/actor.png");
    // A frame name and a file path lead to the same texture. ReplaceSpriteTexture takes over
    // texture, rectangle and rotation, here from 5 to 30, and makes the target visible again. A
    // nil on either side or an unknown shader name must pass without an error.
    EXPECT_EQ(run(R"(
        local framed = LoadTextureFromFile("body.png")
        assert(framed and framed:getContentSize().width == 4)
        local filed = LoadTextureFromFile(image)
        assert(filed and filed:getTexture() == framed:getTexture())
        local target = createMySprite()
        target:setVisible(false)
        target:setRotation(5)
        framed:setRotation(30)
        ReplaceSpriteTexture(target, framed)
        assert(target:isVisible() and target:getTexture() == framed:getTexture())
        assert(target:getRotation() == 30 and target:getTextureRect().size.width == 4)
        ReplaceSpriteTexture(target, nil)
        ReplaceSpriteTexture(nil, framed)
        SetSpriteShaderProgram(target, "no such program")
        assert(target:isVisible())
    )"), "");
}

// A version 1.2 actor's effect folders reach the script as an Array of
// String objects, as the other node lists do.
TEST_F(Script, EffectFoldersComeAsAnArrayOfStrings) {
    scratch.write("caster/com/slash/eff.json", R"({"ani_s": {"imgs": ["f0.png"], "fr": 1}, "fps": 10})");
    scratch.write("caster/com/slash/eff.plist", play_test::atlasPlist({"f0.png"}, "eff.png"));
    // 4 × 4 pixels of 4 bytes make 64 bytes; 255 in each gives opaque white.
    std::vector<uint8_t> rgba(4 * 4 * 4, 255);
    ASSERT_TRUE(engine::savePNG(scratch.file("caster/com/slash/eff.png"), rgba.data(), 4, 4, 4, false));
    // The search paths belong to a process-wide object, so they are saved here and put back at the
    // end; otherwise the scratch folder would stay listed for later tests. The check in between is
    // an EXPECT, which does not leave the test before that happens.
    const std::vector<std::string> searchPaths = engine::FileUtils::instance().getSearchPaths();
    engine::FileUtils::instance().addSearchPath(scratch.path(), true);
    writeActor("caster", R"({"ver": "1.2", "fps": 10, "type": "com",
      "arm": {"name": "hero", "nodes": [{"name": "eff_a", "img": "slash", "v": 1, "type": 3}]},
      "ani": {"actions": {"cast": {"name": "cast", "fr": 2, "data": {
        "eff_a": [{"fi": 0, "v": 1, "ff": 0, "fn": 1, "lp": 0}]}}}}, "ani_sub": {}})",
               {"body.png"});
    // The relative name "caster" is found through the new search path. The folder reported joins
    // caster, com and the node's img, slash. An index past the end answers nil.
    EXPECT_EQ(run(R"(
        local node = CCAniNode:create("caster", function() end, true, false, -1, -1)
        local paths = node:getAllEffectsPath()
        assert(paths:count() == 1, "one folder")
        assert(paths:objectAtIndex(0):getValue() == "caster/com/slash", paths:objectAtIndex(0):getValue())
        assert(paths:objectAtIndex(1) == nil)
    )"), "");
    engine::FileUtils::instance().setSearchPaths(searchPaths);
}
