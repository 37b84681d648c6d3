import com.ovisto.engine.EngineRenderer;
import com.ovisto.utilities.JniBridge;
import com.ovisto.varntest.Harness;
import com.ovisto.webview.WebViewPlugin;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * The platform bridge in a real Java VM: the library is loaded with
 * System.loadLibrary (its load hook runs), the game starts through the
 * renderer entry with the test game's start-up script, and the bridge is
 * driven both ways. Every chunk's JNI local references are counted (none
 * may be left behind); run under -Xcheck:jni, whose warnings fail the test's
 * CTest entry too.
 *
 * Arguments: the game folder.
 */
public final class PlatformJvmTest {
    private static final Checks check = new Checks();

    /** The calls recorded since the last look. */
    private static List<String> takeCalls() {
        List<String> out = new ArrayList<>(JniBridge.calls);
        JniBridge.calls.clear();
        return out;
    }

    /** Runs a chunk; the bridge calls it makes must leave no JNI local reference behind. */
    private static String lua(String code) {
        String result = Harness.evalLuaCountingLocalReferences(code);
        check.equal(0L, Harness.localReferencesLeft(), "local references left behind by: " + code.split("\n")[0]);
        return result;
    }

    private static String hex(byte[] bytes) {
        StringBuilder out = new StringBuilder();
        for (byte b : bytes) out.append(String.format("%02x", b & 0xff));
        return out.toString();
    }

    public static void main(String[] args) throws IOException {
        System.loadLibrary("varn");
        Path writable = Files.createTempDirectory("varn-jvm-");
        try {
            run(args[0], writable);
        } finally {
            Checks.removeTree(writable);
        }
        System.exit(check.finish());
    }

    private static void run(String game, Path writable) throws IOException {
        // --- load hook and start-up ---------------------------------------------------
        check.that(Harness.sdkLayersHaveTheVm(), "the load hook hands the VM to both SDK layers");
        check.that(Harness.setUp(game, writable.toString() + "/"), "settings from the environment");
        EngineRenderer.nativeInit(1280, 720);
        check.equal(List.of("jsonToJava:started"), takeCalls(), "onGameStart reached the bridge");

        // --- native wrappers call the static methods with their signatures --------------
        check.equal("done", lua(String.join("\n",
            "local b = VeZOVAZOvazudu:getInstance()",
            "b:onShowLogin() b:onLogout() b:onGetToken() b:onGameNotify('notice')",
            "b:onShowToast('') b:onOpenURL('http://127.0.0.1/help') b:onCopyToClipboard('copied')",
            "b:onJsonToNative('{\"a\":1}') b:onRelogin() b:onSetAccountInfo('ignored')",
            "b:onJsonToNative('udid:' .. amazon_get_udid())",
            "return 'done'")), "wrapper chunk");
        check.equal(List.of("showLogin", "showLogout", "getToken", "gameNotify:notice", "showToast:",
                            "openURL:http://127.0.0.1/help", "copyToClipboard:copied", "jsonToJava:{\"a\":1}",
                            "getUUID", "jsonToJava:udid:test-device-0001"),
                    takeCalls(), "every wrapper reaches its Java method; an empty toast is an empty string");

        // --- string results: a value, null and the missing variable ----------------------
        Harness.takeLog();
        JniBridge.nativeVariables.put("lang", "fr-CA é");
        check.equal("fr-CA é", lua("return VeZOVAZOvazudu:getInstance():onGetNativeVariable('lang')"),
                    "getNativeVariable answers the Java value");
        check.equal("", lua("return VeZOVAZOvazudu:getInstance():onGetNativeVariable('x')"),
                    "a null variable yields the empty string");
        String log = Harness.takeLog();
        check.that(log.contains("getNativeVariable x failed."), "null variable logged: " + log);
        check.equal("fr-CA é", Harness.variableFromWorkerThread("lang"),
                    "a wrapper on a thread of its own: attached by the JNI helper");
        JniBridge.uuid = null;
        check.equal("", lua("return amazon_get_udid()"), "a null device id yields the empty string");
        check.that(Harness.takeLog().contains("getUUID failed."), "null device id logged");
        JniBridge.uuid = "test-device-0001";
        takeCalls();

        // --- jsonToCpp: byte-exact in onJsonToLua ----------------------------------------
        String json = "{\"name\":\"Zoë 中文\",\"list\":[1,2.5e3,null],\"quote\":\"a\\\"b\\\\c\",\"tab\":\"\t\"}";
        JniBridge.jsonToCpp(json);
        check.equal(List.of("jsonToJava:" + json, "jsonToJava:hex:" + hex(json.getBytes(StandardCharsets.UTF_8))),
                    takeCalls(), "jsonToCpp arrives unchanged as the one argument of onJsonToLua");
        check.equal("1", lua("return tostring(#platformTest.messages)"), "one message, one call");

        // --- channel id and version ----------------------------------------------------------
        check.equal("100102", JniBridge.getChannelID(), "channel id = pub followed by sub");
        lua("VeZOVAZOvazudu:getInstance():setUpdateSubChannel('07')");
        check.equal("100107", JniBridge.getChannelID(), "the user-defined sub-channel replaces sub");
        check.equal("07", lua("return VeZOVAZOvazudu:getInstance():getUpdateSubChannel()"), "sub-channel read back");
        check.equal("1.10.3", lua("return VeZOVAZOvazudu:getInstance():getVersion()"), "version text");
        check.equal("true", lua("return VeZOVAZOvazudu:getInstance():isThirdPlatformSDK()"), "flag from the file");

        // --- a login answers through onActionResult on a later frame -------------------------
        lua("local b = VeZOVAZOvazudu:getInstance() b:loadPlugins('key', 'secret', 'private', 'oauth') b:login()");
        check.equal(List.of(), takeCalls(), "no answer within the frame of the login");
        Harness.frames(1);
        check.equal(List.of("jsonToJava:action:2:dev login"), takeCalls(), "login answer on the next frame");
        check.equal("dev-user-1", lua("return VeZOVAZOvazudu:getInstance():getUserId()"), "user id after login");

        // --- web view: creation, placement, page messages ----------------------------------
        check.equal("made", lua(String.join("\n",
            "platformTest.view = WebView:create(Point:new(100, 50), Size:new(400, 300), function(message)",
            "    VeZOVAZOvazudu:getInstance():onJsonToNative('page:' .. message)",
            "end)",
            "platformTest.view:retain()",
            "return 'made'")), "web view chunk");
        check.equal(1, WebViewPlugin.created.size(), "one plug-in object");
        WebViewPlugin plugin = WebViewPlugin.created.get(0);
        check.that(plugin.handle != 0, "the wrapper's address arrived");
        check.equal(List.of("setJavascriptIf", "setMargins:112,325,450,338", "setVisibility:true"), plugin.calls,
                    "placed at the pixel rectangle of 1280x720 and shown");
        plugin.calls.clear();
        Harness.frames(1);  // the layer survives the frame's autorelease
        check.that(Harness.hasCurrentWebView(), "the web view is current");

        plugin.sendFromPage("hello {\"x\":1}");
        plugin.sendFromPage("again");
        check.equal(List.of("jsonToJava:page:hello {\"x\":1}", "jsonToJava:page:again"), takeCalls(),
                    "page messages reach the handler, which stays registered");
        plugin.nativeCalledFromJS(0, "ignored");
        check.equal(List.of(), takeCalls(), "a page message with wrapper 0 is ignored");

        Harness.takeLog();
        Harness.loadUrlFromWorkerThread("http://127.0.0.1/elsewhere");
        check.equal(List.of(), plugin.calls, "a web view call from a thread not attached does nothing");
        check.that(Harness.takeLog().contains("Failed to get the environment using GetEnv()"), "and is logged");

        Harness.loadUrlOnCurrentWebView(null);
        lua("platformTest.view:loadUrl('http://127.0.0.1/page') platformTest.view:setWebViewVisible(false)");
        lua("platformTest.view:setWebViewPosition(Point:new(0, 0))");
        check.equal(List.of("loadURL:", "loadURL:http://127.0.0.1/page", "setVisibility:false",
                            "setMargins:0,381,450,338"), plugin.calls, "a null URL sends the empty string");
        plugin.calls.clear();
        lua("platformTest.view:destroyWebView() platformTest.view:destroyWebView()");
        check.equal(List.of("destroy"), plugin.calls, "the second destroy does nothing");
        check.that(!Harness.hasCurrentWebView(), "no current web view after destroy");
        plugin.sendFromPage("after destroy");
        check.equal(List.of(), takeCalls(), "a message naming a destroyed wrapper is dropped");
        lua("platformTest.view:release() platformTest.view = nil");
        Harness.frames(1);

        // --- a second web view takes over; the first layer's end leaves it alone ---------------
        lua(String.join("\n",
            "local function forward(tag) return function(m) VeZOVAZOvazudu:getInstance():onJsonToNative(tag .. m) end end",
            "platformTest.first = WebView:create(Point:new(0, 0), Size:new(10, 10), forward('first:'))",
            "platformTest.first:retain()",
            "platformTest.second = WebView:create(Point:new(0, 0), Size:new(10, 10), forward('second:'))",
            "platformTest.second:retain()"));
        check.equal(3, WebViewPlugin.created.size(), "one plug-in object per web view");
        WebViewPlugin firstPlugin = WebViewPlugin.created.get(1);
        WebViewPlugin secondPlugin = WebViewPlugin.created.get(2);
        firstPlugin.sendFromPage("from the first page");
        check.equal(List.of("jsonToJava:second:from the first page"), takeCalls(),
                    "the newest web view receives every page message");
        secondPlugin.calls.clear();
        lua("platformTest.first:release() platformTest.first = nil");
        Harness.frames(1);
        check.equal(List.of(), secondPlugin.calls, "the first layer's end does not destroy the second's view");
        check.that(Harness.hasCurrentWebView(), "the second web view is still current");
        lua("platformTest.second:release() platformTest.second = nil");
        Harness.frames(1);
        check.equal(List.of("destroy"), secondPlugin.calls, "a layer's end destroys its own current view");
        check.that(!Harness.hasCurrentWebView(), "no current web view after the layer went");

        // --- 100,000 calls in one native frame: no local reference is left behind (counted) ---
        JniBridge.recording = false;
        JniBridge.nativeVariables.put("k", "v");
        long before = JniBridge.callCount;
        check.equal("v", lua(String.join("\n",
            "local b = VeZOVAZOvazudu:getInstance()",
            "local last",
            "for i = 1, 100000 do last = b:onGetNativeVariable('k') b:onShowToast('t') end",
            "return last")), "the loop's last answer");
        check.equal(200000L, JniBridge.callCount - before, "every call of the loop reached Java");
        JniBridge.recording = true;

        Harness.shutdown();
    }
}
