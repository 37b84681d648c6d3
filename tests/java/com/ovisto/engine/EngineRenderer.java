package com.ovisto.engine;

/**
 * The engine's renderer entries, as the shell's GL thread calls them: the
 * surface created (nativeInit), each frame, the surface size, touches, the
 * back and menu keys, pause and resume, and keyboard text.
 */
public final class EngineRenderer {
    private EngineRenderer() {}

    public static native void nativeInit(int width, int height);
    public static native void nativeRender();
    public static native void nativeOnSurfaceChanged(int width, int height);

    public static native void nativeTouchesBegin(int id, float x, float y);
    public static native void nativeTouchesMove(int[] ids, float[] xs, float[] ys);
    public static native void nativeTouchesEnd(int id, float x, float y);
    public static native void nativeTouchesCancel(int[] ids, float[] xs, float[] ys);
    public static native boolean nativeKeyDown(int keyCode);

    public static native void nativeOnPause();
    public static native void nativeOnResume();

    public static native void nativeInsertText(String text);
    public static native void nativeDeleteBackward();
    public static native void nativeKeyboardDone();
    public static native void nativeKeyboardClosed();
}
