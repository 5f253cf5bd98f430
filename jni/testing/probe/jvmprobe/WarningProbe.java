package jvmprobe;

// Exits 0 after a JNI call that -Xcheck:jni warns about: only the runner's check of the VM's
// output can fail it.
public final class WarningProbe {
    private static native int callWithPendingException();

    public static void main(String[] args) {
        System.loadLibrary("gnr_jvm_warning_probe");
        System.out.println("JNI version " + Integer.toHexString(callWithPendingException()));
    }
}
