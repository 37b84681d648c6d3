package com.ovisto.engine;

/** The engine's renderer entry: called when the GL surface is created. */
public final class EngineRenderer {
    private EngineRenderer() {}

    public static native void nativeInit(int width, int height);
}
