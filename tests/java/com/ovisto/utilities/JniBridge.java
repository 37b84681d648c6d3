package com.ovisto.utilities;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The Java shell's bridge class as the tests see it: every static method
 * the library calls records the call ("method" or "method:argument", with
 * "<null>" for a null argument) and the string methods answer configured
 * values, null included.
 */
public final class JniBridge {
    private JniBridge() {}

    /** Recorded calls, in order (while {@link #recording} is on). */
    public static final List<String> calls = new ArrayList<>();
    public static boolean recording = true;
    /** Every call counts, recorded or not. */
    public static long callCount;

    /** Values of getNativeVariable; a name that is absent answers null. */
    public static final Map<String, String> nativeVariables = new HashMap<>();
    /** The answer of getUUID (null allowed). */
    public static String uuid = "test-device-0001";

    // The library may call from threads of its own.
    private static synchronized void record(String method, String argument) {
        callCount++;
        if (recording) calls.add(argument == null ? method : method + ":" + argument);
    }

    private static String shown(String text) {
        return text == null ? "<null>" : text;
    }

    public static void jsonToJava(String json) { record("jsonToJava", shown(json)); }
    public static void showLogin() { record("showLogin", null); }
    public static void showLogout() { record("showLogout", null); }
    public static void getToken() { record("getToken", null); }
    public static void gameNotify(String text) { record("gameNotify", shown(text)); }
    public static void showToast(String text) { record("showToast", shown(text)); }
    public static void openURL(String url) { record("openURL", shown(url)); }
    public static void copyToClipboard(String text) { record("copyToClipboard", shown(text)); }

    public static String getNativeVariable(String name) {
        record("getNativeVariable", shown(name));
        return nativeVariables.get(name);
    }

    public static String getUUID() {
        record("getUUID", null);
        return uuid;
    }

    /** A JSON message from the platform SDKs to the game (main loop thread only). */
    public static native void jsonToCpp(String json);

    /** The build's channel id, as the game's platform manager reports it. */
    public static native String getChannelID();
}
