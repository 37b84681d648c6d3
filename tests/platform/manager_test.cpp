// The platform manager on the desktop: channels and flags from the version
// configuration, the account and analytics operations against the plug-in
// framework's stand-in (what reached a plug-in is read from its journal),
// the effect quality level and the events into Lua.
#include <algorithm>

#include "PlatformFixture.h"
#include "support/TestSupport.h"

namespace {

using varn::VeZOVAZOvazudu;

// Matches one whole journal entry, wherever it stands. Tests that care about order or about extra
// entries compare the full journal instead.
bool journalHas(const std::string& entry) {
    const auto& j = anysdk::framework::AgentManager::getInstance()->journal();
    return std::find(j.begin(), j.end(), entry) != j.end();
}

class ManagerTest : public PlatformFixture {
protected:
    // The two switches are written before the manager loads, so that loading sees them. The
    // journal is cleared last, which leaves a test with only the entries its own calls cause; a
    // test of the loading itself must call the manager directly.
    void loadPlugins(bool user = true, bool analytics = true) {
        engine::Settings::instance().set("anysdk_user_plugin", user ? "true" : "false");
        engine::Settings::instance().set("anysdk_analytics_plugin", analytics ? "true" : "false");
        manager()->loadPlugins("app-key", "app-secret", "private-key", "oauth-server");
        anysdk::framework::AgentManager::getInstance()->clearJournal();
    }
};

// The channel id is the two parts joined as text: "1001" and "02" give "100102", and setting "07"
// gives "100107". The leading zero survives because nothing is treated as a number.
TEST_F(ManagerTest, ChannelIdIsPubThenSubUntilTheUserSubChannelReplacesIt) {
    EXPECT_EQ(manager()->getChannelId(), "100102");
    EXPECT_EQ(manager()->getUpdateChannel(), "1001");
    EXPECT_EQ(manager()->getUpdateSubChannel(), "02");
    manager()->setUpdateSubChannel("07");
    EXPECT_EQ(manager()->getChannelId(), "100107");
    EXPECT_EQ(manager()->getUpdateSubChannel(), "07");
}

TEST_F(ManagerTest, WithTheAnySdkFlagTheFrameworkNamesTheChannel) {
    writeVersion("pub=\"1001\" sub=\"02\" anysdk=\"true\"");
    EXPECT_TRUE(manager()->isAnySDKPlugin());
    // With the flag on, the pub and sub values in the version file are not used as a fallback, so
    // the id stays empty until the plug-ins are loaded.
    EXPECT_EQ(manager()->getChannelId(), "");  // no framework set-up yet
    loadPlugins();
    EXPECT_EQ(manager()->getChannelId(), "999001");  // the development setting
}

TEST_F(ManagerTest, VersionAndFlagsComeFromTheConfiguration) {
    EXPECT_EQ(manager()->getVersion(), "1.10.3");
    writeVersion("pub=\"1001\" sub=\"02\" third_platform_sdk=\"true\" fbi=\"true\"");
    // The new version text has no anysdk attribute, and a missing flag reads as false.
    EXPECT_FALSE(manager()->isAnySDKPlugin());
    EXPECT_TRUE(manager()->isThirdPlatformSDK());
    EXPECT_TRUE(manager()->isFbi());

    engine::FileUtils::removeFile(game.file("version"));  // no version file
    // Deleting the file is not enough by itself: cached file entries and the default version
    // configuration are both dropped, so the next questions are answered without the old values.
    engine::FileUtils::instance().purgeCachedEntries();
    CustomAssetsManager::clearDefaultVersionConfig();
    EXPECT_EQ(manager()->getVersion(), "0.0.0");
    EXPECT_EQ(manager()->getChannelId(), "");
    EXPECT_FALSE(manager()->isThirdPlatformSDK());
    EXPECT_FALSE(manager()->isFbi());
}

TEST_F(ManagerTest, LoadPluginsPassesTheKeysAndListensToTheUserPlugin) {
    // Called without the fixture's helper, which would clear the very entries checked below.
    manager()->loadPlugins("app-key", "app-secret", "private-key", "oauth-server");
    // The stand-in notes that four keys arrived, never their values.
    EXPECT_TRUE(journalHas("init(7,10,11,12 bytes)"));
    EXPECT_TRUE(journalHas("loadAllPlugins()"));
    auto* user = anysdk::framework::AgentManager::getInstance()->getUserPlugin();
    ASSERT_NE(user, nullptr);
    EXPECT_NE(user->getActionListener(), nullptr);
    // "secret" is part of the second key, so an entry that printed that key would be caught here.
    for (const std::string& entry : journal()) EXPECT_EQ(entry.find("secret"), std::string::npos) << entry;
}

TEST_F(ManagerTest, EveryOperationIsANoOpWithoutPlugins) {
    // The first pass runs before any loading, the second after loading with both plug-ins switched
    // off. The operations must do nothing in either state.
    for (bool loaded : {false, true}) {
        if (loaded) loadPlugins(false, false);
        manager()->login();
        manager()->logout();
        manager()->pause();
        manager()->showToolBar(1);
        manager()->callFunc("exit");
        manager()->startAnalyticsSession();
        manager()->loadEvent("e");
        manager()->loadEvent("e", "{\"a\":\"b\"}");
        manager()->setAccount("{\"a\":\"b\"}");
        EXPECT_FALSE(manager()->isLogined());
        EXPECT_FALSE(manager()->isSupportFunction("logout"));
        EXPECT_EQ(manager()->getUserId(), "");
        for (const std::string& entry : journal()) {
            // rfind with position 0 tests for a prefix. Entries of the framework's own set-up are
            // allowed; one that starts with "user." or "analytics." would mean a call reached a
            // plug-in.
            EXPECT_TRUE(entry.rfind("user.", 0) != 0 && entry.rfind("analytics.", 0) != 0) << entry;
        }
    }
}

// A guarded operation first asks the user plug-in whether it supports the function and calls it
// only on a yes. The journal therefore shows a pair of entries for a supported name and the
// question alone for an unsupported one.
TEST_F(ManagerTest, GuardedOperationsCallOnlySupportedFunctions) {
    loadPlugins();
    manager()->pause();  // not in the development list
    EXPECT_EQ(journal(), (std::vector<std::string>{"user.isFunctionSupported(pause)"}));
    anysdk::framework::AgentManager::getInstance()->clearJournal();

    manager()->showToolBar(3);
    manager()->hideToolBar();
    manager()->enterPlatform();
    manager()->exit();
    manager()->destroy();
    // callFunc takes the name as text but passes the same guard: "logout" is asked about and then
    // called, "unknownThing" is only asked about.
    manager()->callFunc("logout");
    manager()->callFunc("unknownThing");
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "user.isFunctionSupported(showToolBar)", "user.showToolBar(3)",
                             "user.isFunctionSupported(hideToolBar)", "user.hideToolBar()",
                             "user.isFunctionSupported(enterPlatform)", "user.enterPlatform()",
                             "user.isFunctionSupported(exit)", "user.exit()",
                             "user.isFunctionSupported(destroy)", "user.destroy()",
                             "user.isFunctionSupported(logout)", "user.logout()",
                             "user.isFunctionSupported(unknownThing)"}));
}

TEST_F(ManagerTest, AnalyticsMapsAreBuiltFromJsonObjectsOnly) {
    loadPlugins();
    struct Case {
        const char* json;
        const char* logged;  // null: no framework call
    };
    // Numbers and booleans turn into text, while null and nested objects are left out. The map
    // lists its keys in sorted order, so f comes before n although the JSON has n first. An empty
    // object still makes a call with an empty map, but an array, cut-off text or empty text makes
    // none.
    const Case cases[] = {
        {"{\"stage\":\"3\",\"time\":\"42\"}", "analytics.logEvent(battle, {stage=3, time=42})"},
        {"{\"a\":\"1\",\"a\":\"2\"}", "analytics.logEvent(battle, {a=2})"},  // the later member wins
        {"{\"n\":7,\"f\":true,\"x\":null,\"o\":{}}", "analytics.logEvent(battle, {f=true, n=7})"},
        {"{}", "analytics.logEvent(battle, {})"},
        {"[\"stage\",\"3\"]", nullptr},
        {"{\"stage\":", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison below covers exactly one loadEvent call.
        anysdk::framework::AgentManager::getInstance()->clearJournal();
        manager()->loadEvent("battle", c.json);
        if (c.logged) {
            EXPECT_EQ(journal(), (std::vector<std::string>{c.logged})) << c.json;
        } else {
            EXPECT_TRUE(journal().empty()) << c.json;
        }
    }

    anysdk::framework::AgentManager::getInstance()->clearJournal();
    // setAccount follows the same rule as loadEvent: text that is not a JSON object never gets to
    // the plug-in.
    manager()->setAccount("[1,2]");
    manager()->setAccount("not json");
    EXPECT_TRUE(journal().empty());
    manager()->setAccount("{\"id\":\"u1\",\"level\":\"9\"}");
    manager()->loadEvent("open");
    manager()->startAnalyticsSession();
    manager()->setSessionContinueMillis(30000);
    manager()->stopAnalyticsSession();
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "analytics.setAccount({id=u1, level=9})", "analytics.logEvent(open)",
                             "analytics.startSession()", "analytics.setSessionContinueMillis(30000)",
                             "analytics.stopSession()"}));

    // A person can read the same calls in the log under the writable path.
    const std::string log = varn_test::readFile(writable.file("analytics.log"));
    // The searched text starts with a space and ends with a newline. What precedes the entry on
    // its line is left open, but nothing may follow it.
    EXPECT_NE(log.find(" anysdk logEvent(battle, {stage=3, time=42})\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" anysdk setAccount({id=u1, level=9})\n"), std::string::npos) << log;
}

TEST_F(ManagerTest, EffectQualityIsThreeOnEveryFreshInstance) {
    EXPECT_EQ(manager()->getGameEffectQualityLv(), 3);
    manager()->setGameEffectQualityLv(1);
    EXPECT_EQ(manager()->getGameEffectQualityLv(), 1);
    // The level lives in the instance, so purging loses the 1 set above and the next manager()
    // call finds the starting value again.
    VeZOVAZOvazudu::purge();
    EXPECT_EQ(manager()->getGameEffectQualityLv(), 3);
}

TEST_F(ManagerTest, LoginAnswersThroughOnActionResultOnALaterFrame) {
    run("results = {} function onActionResult(code, message) results[#results + 1] = code .. ':' .. message end");
    loadPlugins();
    manager()->login();
    run("count = tostring(#results)");
    // Still zero right after login(): the answer waits as a main-thread task, so script code never
    // gets it from inside its own login call.
    EXPECT_EQ(global("count"), "0");
    engine::drainMainThreadTasks();
    run("joined = table.concat(results, ',')");
    EXPECT_EQ(global("joined"), "2:dev login");
    EXPECT_TRUE(manager()->isLogined());
    EXPECT_EQ(manager()->getUserId(), "dev-user-1");

    manager()->logout();
    engine::drainMainThreadTasks();
    run("joined = table.concat(results, ',')");
    // Each result is stored as code, colon, message. Logout answers with code 7 and an empty
    // message, hence the bare "7:" at the end.
    EXPECT_EQ(global("joined"), "2:dev login,7:");
    EXPECT_FALSE(manager()->isLogined());
}

TEST_F(ManagerTest, ConfiguredLoginFailureAndAnswersAfterPurgeAreDropped) {
    run("results = {} function onActionResult(code, message) results[#results + 1] = code .. ':' .. message end");
    // The outcome is configured before the plug-in is loaded and asked to log in. Code 5 reaches
    // the script like a success would, but isLogined() stays false.
    engine::Settings::instance().set("anysdk_login_result", "5");
    engine::Settings::instance().set("anysdk_login_message", "no network");
    loadPlugins();
    manager()->login();
    engine::drainMainThreadTasks();
    run("joined = table.concat(results, ',')");
    EXPECT_EQ(global("joined"), "5:no network");
    EXPECT_FALSE(manager()->isLogined());

    manager()->login();
    VeZOVAZOvazudu::purge();  // unloads the plug-in before its answer is due
    engine::drainMainThreadTasks();
    run("joined = table.concat(results, ',')");
    // The list still holds one entry, so the second login's answer did not arrive even though the
    // tasks were drained.
    EXPECT_EQ(global("joined"), "5:no network");
}

TEST_F(ManagerTest, JsonFromTheShellReachesOnJsonToLuaByteForByte) {
    run("got = {} function onJsonToLua(json) got[#got + 1] = json end");
    const std::string json = "{\"name\":\"Zo\xc3\xab \xe4\xb8\xad\",\"esc\":\"\\\"\\\\\\u0001\",\"n\":[1,2]}";
    manager()->onJsonToCpp(json.c_str());
    // Empty text is still an event: the script function runs and gets an empty string.
    manager()->onJsonToCpp("");
    run("first = got[1] n = tostring(#got) second = got[2]");
    EXPECT_EQ(global("first"), json);
    EXPECT_EQ(global("second"), "");
    EXPECT_EQ(global("n"), "2");

    // Without the globals the events are dropped.
    run("onJsonToLua = nil onActionResult = nil");
    // Nothing is asserted for these two calls; it is enough that they return with the Lua
    // functions gone.
    manager()->onJsonToCpp("{}");
    manager()->onActionResult(nullptr, anysdk::framework::kLoginSuccess, "x");
}

}  // namespace
