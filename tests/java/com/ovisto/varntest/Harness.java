package com.ovisto.varntest;

/**
 * What a test program needs beyond the Java shell's own entries: the
 * library's folders and settings before start-up, frames, a look at the
 * log, and a few direct calls that scripts cannot make.
 */
public final class Harness {
    private Harness() {}

    static {
        // The tests' build of the library carries these entries beside the
        // shell's (loading it again is a no-op).
        System.loadLibrary("varn");
    }

    /** Settings from the environment, the game folder and the writable folder. */
    public static native boolean setUp(String gameDir, String writableDir);
    /** True when both SDK layers hold the VM that the engine's helper holds. */
    public static native boolean sdkLayersHaveTheVm();
    /** Runs frames of the engine's main loop (main-thread tasks first). */
    public static native void frames(int count);
    /** Runs a Lua chunk in the game's runtime. */
    public static native void runLua(String code);
    /** Runs a Lua chunk and answers its first result as text. */
    public static native String evalLua(String code);
    /** Log lines since the last call, one per line. */
    public static native String takeLog();
    /** loadUrl on the current plug-in web view (null passes a null text). */
    public static native void loadUrlOnCurrentWebView(String url);
    /** getNativeVariable called on a new native thread (attached by the library). */
    public static native String variableFromWorkerThread(String name);
    /** loadUrl on the current plug-in web view from a native thread not attached to the VM. */
    public static native void loadUrlFromWorkerThread(String url);
    /** Runs a Lua chunk like evalLua, counting the JNI local references it leaves behind. */
    public static native String evalLuaCountingLocalReferences(String code);
    /** Local references left behind by the last counted call. */
    public static native long localReferencesLeft();
    /** Leaves local references behind in one counted native frame (checks the counter). */
    public static native void leaveLocalReferences(int count);
    /** Whether the library has a current plug-in web view. */
    public static native boolean hasCurrentWebView();
    /** Draws into a headless GL surface of that size from now on (false without headless GL). */
    public static native boolean useHeadlessGL(int width, int height);
    /** Drops the GL context and makes a new one, as a device does with its surface. */
    public static native boolean recreateGLContext();
    /** The centre pixel of the frame drawn last, as 0xRRGGBBAA (-1 without GL). */
    public static native long centrePixel();
    /** Frames the engine's main loop has run. */
    public static native long totalFrames();
    /** Gives keyboard focus to a recording text field. */
    public static native void focusTextField();
    /** What the recording text field received since the last call, as UTF-8 bytes. */
    public static native byte[] takeTypedBytes();
    /** Ends the game's runtime. */
    public static native void shutdown();
}
