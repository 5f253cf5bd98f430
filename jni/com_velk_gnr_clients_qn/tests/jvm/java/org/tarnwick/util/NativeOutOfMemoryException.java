package org.tarnwick.util;

/** Raised by natives that ran out of native memory. */
public class NativeOutOfMemoryException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public NativeOutOfMemoryException(String message) {
        super(message);
    }
}
