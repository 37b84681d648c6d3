import com.ovisto.engine.EngineRenderer;
import com.ovisto.varntest.Harness;

import java.nio.file.Files;
import java.nio.file.Path;

/**
 * The library in a Java VM whose shell has no bridge class: every wrapper
 * is a no-op, the string ones answer "", and the wrappers log nothing of
 * their own (the JNI helper reports the missing class). No web view can be
 * made.
 *
 * Arguments: the game folder.
 */
public final class MissingBridgeJvmTest {
    public static void main(String[] args) throws Exception {
        Checks check = new Checks();
        System.loadLibrary("varn");
        Path writable = Files.createTempDirectory("varn-jvm-");
        check.that(Harness.setUp(args[0], writable.toString() + "/"), "settings from the environment");
        EngineRenderer.nativeInit(1280, 720);
        Harness.takeLog();

        check.equal("", Harness.evalLua("return amazon_get_udid()"), "no device id without the bridge");
        check.equal("", Harness.evalLua("return VeZOVAZOvazudu:getInstance():onGetNativeVariable('x')"),
                    "no variable without the bridge");
        Harness.evalLua("VeZOVAZOvazudu:getInstance():onShowToast('') VeZOVAZOvazudu:getInstance():onShowLogin()");
        String log = Harness.takeLog();
        check.that(!log.contains("getUUID failed.") && !log.contains("getNativeVariable x failed."), "no wrapper message: " + log);
        check.that(log.contains("Failed to find class com/ovisto/utilities/JniBridge"), "the helper reports it");

        check.equal("none", Harness.evalLua(
            "local v = WebView:create(Point:new(0, 0), Size:new(10, 10), function() end) "
            + "v:loadUrl('x') v:destroyWebView() return 'none'"), "a web view without its plug-in class");
        check.that(!Harness.hasCurrentWebView(), "no current web view");
        check.that(Harness.takeLog().contains("Failed to find class com/ovisto/webview/WebViewPlugin"),
                   "the missing plug-in class is reported by the helper");

        Harness.shutdown();
        Checks.removeTree(writable);
        System.exit(check.finish());
    }
}
