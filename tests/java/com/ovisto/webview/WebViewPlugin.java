package com.ovisto.webview;

import java.util.ArrayList;
import java.util.List;

/**
 * The web-view plug-in's Java class as the tests see it: it owns no real
 * web view; it records every call the library makes on it and lets the
 * test send page messages back with the address it was given.
 */
public final class WebViewPlugin {
    /** Every instance the library created, in order. */
    public static final List<WebViewPlugin> created = new ArrayList<>();

    public final List<String> calls = new ArrayList<>();
    public long handle;

    public WebViewPlugin() {
        created.add(this);
    }

    public void setJavascriptIf(long wrapper) {
        handle = wrapper;
        calls.add("setJavascriptIf");
    }

    public void loadURL(String url) { calls.add("loadURL:" + (url == null ? "<null>" : url)); }
    public void evaluateJS(String script) { calls.add("evaluateJS:" + (script == null ? "<null>" : script)); }
    public void setVisibility(boolean visible) { calls.add("setVisibility:" + visible); }

    public void setMargins(int x, int y, int width, int height) {
        calls.add("setMargins:" + x + "," + y + "," + width + "," + height);
    }

    public void destroy() { calls.add("destroy"); }

    /** The page's message to the game, with the wrapper address from setJavascriptIf. */
    public native void nativeCalledFromJS(long wrapper, String message);

    public void sendFromPage(String message) {
        nativeCalledFromJS(handle, message);
    }
}
