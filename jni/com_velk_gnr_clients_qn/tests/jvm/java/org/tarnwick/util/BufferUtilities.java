package org.tarnwick.util;

import java.nio.ByteBuffer;

/** Direct buffers for native code. */
public final class BufferUtilities {
    /** Test switch: no buffer can be made. */
    public static volatile boolean failing;

    private BufferUtilities() {}

    public static ByteBuffer allocateDirect(int capacity) {
        return failing ? null : ByteBuffer.allocateDirect(capacity);
    }
}
