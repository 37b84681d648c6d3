import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

/** A small check list for the Java test programs: failures are printed, the exit code tells. */
final class Checks {
    private int passed;
    private int failed;

    void that(boolean condition, String what) {
        if (condition) {
            passed++;
        } else {
            failed++;
            System.out.println("FAILED: " + what);
        }
    }

    void equal(Object expected, Object actual, String what) {
        boolean same = expected == null ? actual == null : expected.equals(actual);
        that(same, what + ": expected <" + expected + "> but was <" + actual + ">");
    }

    void contains(List<String> calls, String call, String what) {
        that(calls.contains(call), what + ": no " + call + " in " + calls);
    }

    /** Removes a folder and everything in it. */
    static void removeTree(Path root) throws IOException {
        try (Stream<Path> walk = Files.walk(root)) {
            walk.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
        }
    }

    int finish() {
        System.out.println(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
