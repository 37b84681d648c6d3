import com.ovisto.engine.EngineGLSurfaceView;
import com.ovisto.engine.EngineRenderer;
import com.ovisto.varntest.Harness;

import java.awt.image.BufferedImage;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import javax.imageio.ImageIO;

/**
 * The Java shell's renderer and view driving the library in a real Java VM
 * under -Xcheck:jni: entries before start-up do nothing, frames are drawn
 * into a headless GL surface, a multi-touch sequence and the back and menu
 * keys reach a script layer, pause and resume reach "onGamePause" and
 * "onGameResume" once each, a GL context re-created between frames is
 * restored, keyboard text reaches the field with focus, and every entry
 * does nothing after shutdown.
 *
 * Arguments: the game folder.
 */
public final class ShellJvmTest {
    private static final Checks check = new Checks();
    private static final long RED = 0xFF0000FFL;

    private static String lua(String code) {
        return Harness.evalLua(code);
    }

    private static String takeLog() {
        return lua("return shellTest.take()");
    }

    public static void main(String[] args) throws IOException {
        System.loadLibrary("varn");
        Path writable = Files.createTempDirectory("varn-shell-");
        try {
            run(args[0], writable);
        } finally {
            Checks.removeTree(writable);
        }
        System.exit(check.finish());
    }

    /** Every entry once, for the calls that must do nothing. */
    private static void callEveryEntry() {
        EngineRenderer.nativeRender();
        EngineRenderer.nativeOnSurfaceChanged(640, 480);
        EngineRenderer.nativeTouchesBegin(1, 5, 5);
        EngineRenderer.nativeTouchesMove(new int[] {1}, new float[] {6}, new float[] {6});
        EngineRenderer.nativeTouchesEnd(1, 6, 6);
        EngineRenderer.nativeTouchesCancel(new int[] {1}, new float[] {6}, new float[] {6});
        EngineRenderer.nativeTouchesMove(null, null, null);
        check.that(!EngineRenderer.nativeKeyDown(EngineGLSurfaceView.KEYCODE_BACK), "the back key is not taken");
        EngineRenderer.nativeOnPause();
        EngineRenderer.nativeOnResume();
        EngineRenderer.nativeInsertText("x");
        EngineRenderer.nativeInsertText(null);
        EngineRenderer.nativeDeleteBackward();
        EngineRenderer.nativeKeyboardDone();
        EngineRenderer.nativeKeyboardClosed();
    }

    private static void run(String game, Path writable) throws IOException {
        check.that(Harness.setUp(game, writable.toString() + "/"), "settings from the environment");
        // A red picture for the game to draw, in its writable cache folder.
        Path cache = Files.createDirectories(writable.resolve("Cache"));
        BufferedImage red = new BufferedImage(8, 8, BufferedImage.TYPE_INT_ARGB);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) red.setRGB(x, y, 0xFFFF0000);
        check.that(ImageIO.write(red, "png", cache.resolve("red.png").toFile()), "picture written");

        // --- before start-up: nothing happens -----------------------------------------------
        callEveryEntry();
        check.equal(0L, Harness.totalFrames(), "no frame before start-up");
        check.equal("<error> no Lua state", lua("return 1"), "no script runtime before start-up");

        // --- start-up and frames -------------------------------------------------------------------
        if (!Harness.useHeadlessGL(1136, 640)) {
            check.that(false, "headless GL: " + Harness.takeLog());
            return;
        }
        EngineRenderer.nativeInit(1136, 640);
        EngineRenderer.nativeOnSurfaceChanged(1136, 640);
        check.equal("1", lua("return shellTest.starts"), "onGameStart once");
        for (int i = 0; i < 3; i++) EngineRenderer.nativeRender();
        check.equal(3L, Harness.totalFrames(), "three frames drawn");
        check.equal(RED, Harness.centrePixel(), "the game's picture is on the surface");

        // --- touches with two pointers, the keys ------------------------------------------------------
        // The design size is the surface size: world y = 640 - pixel y.
        EngineGLSurfaceView view = new EngineGLSurfaceView();
        view.pointerDown(0, 100, 40);
        view.pointerDown(1, 600, 300);
        view.pointersMove(10, 5);
        view.pointerUp(0);
        view.cancelGesture();
        check.equal("began:0@100,600 began:1@600,340 moved:0@110,595 moved:1@610,335 ended:0@110,595 "
                        + "cancelled:1@610,335", takeLog(), "the touch sequence reached the script layer");
        check.that(view.keyDown(EngineGLSurfaceView.KEYCODE_BACK), "the back key is taken");
        check.that(view.keyDown(EngineGLSurfaceView.KEYCODE_MENU), "the menu key is taken");
        check.that(!view.keyDown(66), "another key is left to the platform");
        check.equal("backClicked menuClicked", takeLog(), "keys reached the keypad layer");

        // --- pause and resume, each reaching its global once -----------------------------------------
        view.onPause();
        view.onPause();
        check.equal("true", lua("return tostring(Director:getInstance():isPaused())"), "paused frame loop");
        EngineRenderer.nativeRender();
        view.onResume();
        view.onResume();
        check.equal("pause resume", takeLog(), "one pause, one resume");
        check.equal("1 1", lua("return shellTest.pauses .. ' ' .. shellTest.resumes"), "counted once each");
        check.equal("false", lua("return tostring(Director:getInstance():isPaused())"), "running again");

        // --- the GL context is re-created between two frames ---------------------------------------------
        check.that(Harness.recreateGLContext(), "context re-created");
        EngineRenderer.nativeInit(1136, 640);
        EngineRenderer.nativeOnSurfaceChanged(1136, 640);
        EngineRenderer.nativeRender();
        check.equal("1 1", lua("return shellTest.starts .. ' ' .. shellTest.foreground"),
                    "not started again; event_come_to_foreground posted once");
        check.equal(RED, Harness.centrePixel(), "the picture is back after the context was re-created");

        // --- keyboard text ----------------------------------------------------------------------------------
        Harness.focusTextField();
        check.equal(List.of("open"), EngineGLSurfaceView.keyboardRequests, "the view opens its keyboard");
        view.type("h\u00e9\u4e2d\ud83d\ude00");
        view.type("");
        view.deleteKey();
        view.doneKey();
        view.keyboardHidden();
        check.equal("h\u00e9\u4e2d\ud83d\ude00<del><done><closed>",
                    new String(Harness.takeTypedBytes(), StandardCharsets.UTF_8),
                    "typed text arrives as UTF-8, characters beyond the basic plane included");
        check.equal(List.of("open", "close"), EngineGLSurfaceView.keyboardRequests, "and closes it");

        // --- after shutdown: nothing happens --------------------------------------------------------------
        Harness.shutdown();
        long frames = Harness.totalFrames();
        callEveryEntry();
        check.equal(frames, Harness.totalFrames(), "no frame after shutdown");
    }
}
