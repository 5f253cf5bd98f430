package qntest;

import java.util.Arrays;

/** Frame B in a VM without org.tarnwick.util.NativeOutOfMemoryException: nothing raised, nothing pending. */
public final class NoClassMain {
    private NoClassMain() {}

    public static void main(String[] args) {
        Natives.installRecorder();
        int result = Natives.frame("B", 0, 2);
        if (result != -1) {
            throw new AssertionError("neutral result: " + result);
        }
        if (Natives.takeRecords().length != 0) {
            throw new AssertionError("bad_alloc in frame B is not logged");
        }
        // A pending exception would make this call fail under -Xcheck:jni.
        if (Natives.frame("A", 0, 3) != 7) {
            throw new AssertionError("the next native");
        }
        System.out.println("passed " + Arrays.toString(args));
    }
}
