// What scripts see of the platform: the manager's table (overloads
// included), the web view and web login classes, the device id and the
// analytics SDK globals, which write the readable analytics log.
#include "PlatformFixture.h"
#include "support/TestSupport.h"

namespace {

class PlatformScriptTest : public PlatformFixture {};

TEST_F(PlatformScriptTest, ManagerOperationsFromLua) {
    // The script leaves its results in Lua globals, where the C++ side reads them. Numbers and
    // booleans go through tostring because they are compared as text.
    run("b = VeZOVAZOvazudu:getInstance()"
        " b:setGameEffectQualityLv(1) VeZOVAZOvazudu:purge()"
        " level = tostring(VeZOVAZOvazudu:getInstance():getGameEffectQualityLv())"
        " channel = VeZOVAZOvazudu:getInstance():getChannelId()"
        " version = VeZOVAZOvazudu:getInstance():getVersion()");
    EXPECT_EQ(global("level"), "3");
    EXPECT_EQ(global("channel"), "100102");
    EXPECT_EQ(global("version"), "1.10.3");

    // A userdata kept across purge acts on the fresh instance.
    run("kept = VeZOVAZOvazudu:getInstance() kept:setGameEffectQualityLv(2) VeZOVAZOvazudu:purge()"
        " keptLevel = tostring(kept:getGameEffectQualityLv())");
    // 3 and not 2: the userdata does not hold on to the purged instance, so a script may keep it
    // in a variable without reading old state.
    EXPECT_EQ(global("keptLevel"), "3");

    run("b = VeZOVAZOvazudu:getInstance() b:loadPlugins('k', 's', 'p', 'o')");
    // Drops the entries made by loading, so that the full comparison below covers only the next
    // script.
    anysdk::framework::AgentManager::getInstance()->clearJournal();
    // One string: the one-argument variant, after the two-argument check fails.
    run("b:loadEvent('open') b:loadEvent('battle', '{\"stage\":\"3\",\"time\":\"42\"}')"
        " b:showToolBar(kToolBarMidLeft) b:pause() b:setDebugMode(1, true)"
        " supported = tostring(b:isSupportFunction('logout'))");
    // kToolBarMidLeft arrives as 3. pause leaves only the support question, isSupportFunction is
    // itself such a question, and setDebugMode leaves no entry at all.
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "analytics.logEvent(open)", "analytics.logEvent(battle, {stage=3, time=42})",
                             "user.isFunctionSupported(showToolBar)", "user.showToolBar(3)",
                             "user.isFunctionSupported(pause)", "user.isFunctionSupported(logout)"}));
    EXPECT_EQ(global("supported"), "true");
}

TEST_F(PlatformScriptTest, WrongArgumentsRaiseTheBindingError) {
    lua_State* L = lua()->getState();
    // Loading only compiles the text, so it must succeed; the wrong argument count shows up when
    // the chunk runs.
    ASSERT_EQ(luaL_loadstring(L, "VeZOVAZOvazudu:getInstance():loadEvent('a', 'b', 'c')"), 0);
    ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
    // Copied into a std::string before the pop, because Lua's pointer is good only while the value
    // is on the stack.
    const std::string message = lua_tostring(L, -1);
    lua_pop(L, 1);
    EXPECT_NE(message.find("error in function 'loadEvent'."), std::string::npos) << message;

    // A nil handler is refused with an error. From Lua there is no way to ask for a layer without
    // a handler by passing nil, unlike the 0 that C++ callers may pass.
    ASSERT_EQ(luaL_loadstring(L, "WebView:create(Point:new(0, 0), Size:new(1, 1), nil)"), 0);
    ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
    const std::string nilHandler = lua_tostring(L, -1);
    lua_pop(L, 1);
    EXPECT_NE(nilHandler.find("'function' expected"), std::string::npos) << nilHandler;
}

TEST_F(PlatformScriptTest, WebLayersFromLua) {
    // setRect stores the new placement even with no page view, so "placed" is 1,2,3,4. On the
    // login layer, setWebViewPosition alone changes nothing without a view: "kept" stays at 100,50
    // until setRect moves it to 7,8. Destroying the web view twice is allowed.
    run("got = {}"
        " v = WebView:create(Point:new(100, 50), Size:new(400, 300), function(m) got[#got + 1] = m end)"
        " v:setRect(Point:new(1, 2), Size:new(3, 4))"
        " p = v:getWebViewPosition() s = v:getWebViewSize()"
        " placed = p.x .. ',' .. p.y .. ',' .. s.width .. ',' .. s.height"
        " v:setWebViewVisible(true) v:loadUrl('http://127.0.0.1/') v:destroyWebView() v:destroyWebView()"
        " k = KESOLogin:create(Point:new(100, 50), Size:new(400, 300), function(m) end)"
        " k:setWebViewPosition(Point:new(7, 7)) kp = k:getWebViewPosition()"
        " kept = kp.x .. ',' .. kp.y"
        " k:setRect(Point:new(7, 8), Size:new(9, 10)) kp = k:getWebViewPosition() moved = kp.x .. ',' .. kp.y");
    EXPECT_EQ(global("placed"), "1,2,3,4");
    EXPECT_EQ(global("kept"), "100,50");
    EXPECT_EQ(global("moved"), "7,8");
}

TEST_F(PlatformScriptTest, DeviceIdAndAnalyticsGlobals) {
    run("udid = amazon_get_udid() idfa = amazon_get_idfa()");
    EXPECT_EQ(global("udid"), "");
    EXPECT_EQ(global("idfa"), "");

    // Several names take more than one argument list. umeng_event accepts a name alone or with a
    // label, and umeng_bonus accepts two numbers or a name followed by three numbers.
    run("umeng_setLogEnabled(false)"
        " umeng_event('open') umeng_event('buy', 'gold')"
        " umeng_beginLogPageView('shop') umeng_endLogPageView('shop') umeng_setUserLevel(12)"
        " umeng_startLevel('1-1') umeng_finishLevel('1-1') umeng_failLevel('1-2')"
        " umeng_use('potion', 2, 1.5) umeng_bonus(100, 1) umeng_bonus('gem', 3, 0.5, 2)");
    // The class name contains characters that a Lua identifier cannot have, so it is fetched
    // through _G. The map prints in key order, which puts hero before stage although stage was set
    // first. Without the third argument umeng_event logs 0.
    run("local m = _G['map<string,string>']:create() m:set('stage', '3') m:set('hero', 'ann')"
        " umeng_event('battle', m, 4) umeng_event('battle2', m)");
    const std::string log = varn_test::readFile(writable.file("analytics.log"));
    for (const char* line : {" umeng setLogEnabled(false)\n", " umeng event(open)\n", " umeng event(buy, gold)\n",
                             " umeng beginLogPageView(shop)\n", " umeng endLogPageView(shop)\n",
                             " umeng setUserLevel(12)\n", " umeng startLevel(1-1)\n", " umeng finishLevel(1-1)\n",
                             " umeng failLevel(1-2)\n", " umeng use(potion, 2, 1.5)\n", " umeng bonus(100, 1)\n",
                             " umeng bonus(gem, 3, 0.5, 2)\n", " umeng event(battle, {hero=ann, stage=3}, 4)\n",
                             " umeng event(battle2, {hero=ann, stage=3}, 0)\n"}) {
        // Each line only has to be somewhere in the log; their order is not checked.
        EXPECT_NE(log.find(line), std::string::npos) << line << " not in\n" << log;
    }
}

}  // namespace
