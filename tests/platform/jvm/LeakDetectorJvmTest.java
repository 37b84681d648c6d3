import com.ovisto.varntest.Harness;

/**
 * Shows that the local-reference count the bridge tests rely on sees
 * references left behind: a native frame that keeps some of them, among
 * others it gives back, must be counted exactly.
 */
public final class LeakDetectorJvmTest {
    public static void main(String[] args) {
        System.loadLibrary("varn");
        Checks check = new Checks();
        for (int count : new int[] {0, 1, 100}) {
            Harness.leaveLocalReferences(count);
            check.equal((long) count, Harness.localReferencesLeft(), "references left behind by a frame that keeps " + count);
        }
        System.exit(check.finish());
    }
}
