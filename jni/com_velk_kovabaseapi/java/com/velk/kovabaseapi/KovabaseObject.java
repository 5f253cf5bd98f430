package com.velk.kovabaseapi;

/** Base of the wrapper classes: the address of one native object (0: none). */
public class KovabaseObject {
    static {
        System.loadLibrary("com_velk_kovabaseapi");
    }

    private long handle;

    public long getHandle() {
        return handle;
    }

    public void setHandle(long handle) {
        this.handle = handle;
    }

    public native void Dispose(int typeCode, long handle);

    public native char[] GetErrorDescription(int status);
}
