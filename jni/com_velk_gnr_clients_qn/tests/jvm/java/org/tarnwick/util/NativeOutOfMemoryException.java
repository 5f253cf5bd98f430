package org.tarnwick.util;

/** Raised by natives that ran out of native memory. */
public class NativeOutOfMemoryException extends RuntimeException {
    public NativeOutOfMemoryException(String message) {
        super(message);
    }
}
