package org.tarnwick.lib3d2;

/** A colour of the application's view state: red, green and blue in {@code color}. */
public class T3DColor {
    public float[] color;

    public T3DColor() {
        this(0, 0, 0);
    }

    public T3DColor(float r, float g, float b) {
        color = new float[] {r, g, b};
    }
}
