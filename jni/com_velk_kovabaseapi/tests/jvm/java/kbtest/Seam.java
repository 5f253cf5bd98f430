package kbtest;

/** The test build's switch: the next call into the file geodatabase library throws. */
final class Seam {
    private Seam() {
    }

    /** 1: std::bad_alloc, 2: a runtime error. */
    static native void throwNext(int kind);
}
