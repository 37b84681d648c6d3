package com.ovisto.engine;

import java.util.ArrayList;
import java.util.List;

/**
 * The shell's GL view as a recording stand-in: it turns what a device
 * delivers (pointer events, keys, the activity's pause and resume, the
 * keyboard's text) into the renderer's entries, the way the Android view
 * queues them on its GL thread, and records the keyboard requests that the
 * library makes of it.
 */
public final class EngineGLSurfaceView {
    /** "open" and "close", in call order. */
    public static final List<String> keyboardRequests = new ArrayList<>();

    /** Called by the library when a text field takes focus. */
    public static void openKeyboard() {
        keyboardRequests.add("open");
    }

    /** Called by the library when the last text field lets go. */
    public static void closeKeyboard() {
        keyboardRequests.add("close");
    }

    public static final int KEYCODE_BACK = 4;
    public static final int KEYCODE_MENU = 82;

    private final List<Integer> ids = new ArrayList<>();
    private final List<float[]> positions = new ArrayList<>();

    /** A pointer goes down (id, pixels from the top left). */
    public void pointerDown(int id, float x, float y) {
        ids.add(id);
        positions.add(new float[] {x, y});
        EngineRenderer.nativeTouchesBegin(id, x, y);
    }

    /** Every pointer down moves by (dx, dy): one event with all of them. */
    public void pointersMove(float dx, float dy) {
        int n = ids.size();
        int[] idArray = new int[n];
        float[] xs = new float[n];
        float[] ys = new float[n];
        for (int i = 0; i < n; i++) {
            float[] p = positions.get(i);
            p[0] += dx;
            p[1] += dy;
            idArray[i] = ids.get(i);
            xs[i] = p[0];
            ys[i] = p[1];
        }
        EngineRenderer.nativeTouchesMove(idArray, xs, ys);
    }

    /** A pointer goes up where it is. */
    public void pointerUp(int id) {
        int i = ids.indexOf(id);
        float[] p = positions.get(i);
        ids.remove(i);
        positions.remove(i);
        EngineRenderer.nativeTouchesEnd(id, p[0], p[1]);
    }

    /** The system takes the gesture: every pointer still down is cancelled. */
    public void cancelGesture() {
        int n = ids.size();
        int[] idArray = new int[n];
        float[] xs = new float[n];
        float[] ys = new float[n];
        for (int i = 0; i < n; i++) {
            idArray[i] = ids.get(i);
            xs[i] = positions.get(i)[0];
            ys[i] = positions.get(i)[1];
        }
        ids.clear();
        positions.clear();
        EngineRenderer.nativeTouchesCancel(idArray, xs, ys);
    }

    public boolean keyDown(int keyCode) {
        return EngineRenderer.nativeKeyDown(keyCode);
    }

    /** The activity's onPause / onResume. */
    public void onPause() {
        EngineRenderer.nativeOnPause();
    }

    public void onResume() {
        EngineRenderer.nativeOnResume();
    }

    /** The keyboard: typed text, the delete key, the done key. */
    public void type(String text) {
        EngineRenderer.nativeInsertText(text);
    }

    public void deleteKey() {
        EngineRenderer.nativeDeleteBackward();
    }

    public void doneKey() {
        EngineRenderer.nativeKeyboardDone();
    }

    public void keyboardHidden() {
        EngineRenderer.nativeKeyboardClosed();
    }
}
