package qntest;

/** A headless GL context for the renderer natives (libcom_velk_gnr_clients_qn_gltest.so). */
final class GLNatives {
    static {
        System.loadLibrary("com_velk_gnr_clients_qn_gltest");
    }

    private GLNatives() {}

    /** Makes a context with a framebuffer of the size current on the calling thread. */
    static native void makeCurrent(int width, int height);

    /** The test programs: {shaded, line}. */
    static native int[] programs();

    /** Clears colour (opaque) and depth. */
    static native void clear(float r, float g, float b);

    /** How many pixels differ from the RGB bytes given. */
    static native int pixelsOtherThan(int r, int g, int b);

    /** Destroys the context. */
    static native void release();
}
