package com.velk.gnr.clients.qn;

/** The application's renderer: the native renderer's address. */
public final class NativeRender {
    public long renderer;

    public NativeRender(long renderer) {
        this.renderer = renderer;
    }
}
