import com.ovisto.varntest.Harness;

/**
 * Shows that the VM's JNI checks of these runs see local references left
 * behind: a native frame that keeps 100 of them must be reported (the CTest
 * entry expects the VM's warning).
 */
public final class LeakDetectorJvmTest {
    public static void main(String[] args) {
        System.loadLibrary("varn");
        Harness.leaveLocalReferences(100);
        System.out.println("left 100 local references behind");
    }
}
