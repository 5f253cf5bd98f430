package org.tarnwick.lib3d2;

/** The application's view state of one frame, as the renderer natives read it. */
public class T3DContext {
    public float lineWidth = 1;
    /** x, y, width, height. */
    public int[] viewport = new int[4];
    public T3DColor backgroundColor = new T3DColor();
    public T3DColor wireframeColor = new T3DColor();
    public T3DColor wireframeSelColor = new T3DColor();
    public T3DColor wireframeSel2Color = new T3DColor();
    public T3DColor highlightColor = new T3DColor();

    public T3DContext() {}

    public T3DContext(int width, int height) {
        viewport = new int[] {0, 0, width, height};
    }
}
