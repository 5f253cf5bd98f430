package com.velk.gnr.clients.qn;

/** A generated shape tree in the flattened layout of the shape-tree encoder. */
public final class ImmutableShapeTree {
    public int[] attrDef;
    public int[] offsets;
    public int[] shapeData;
    public int[] indices;
    public int[] stringArrays;
    public double[] doubleAttributes;
    public char[] stringAttributes;
    public boolean[] boolAttributes;

    public static ImmutableShapeTree createImmutableShapeTree(int attrDef, int offsets, int shapeData, int indices,
                                                              int stringArrays, int doubleAttributes,
                                                              int stringAttributes, int boolAttributes) {
        ImmutableShapeTree t = new ImmutableShapeTree();
        t.attrDef = new int[attrDef];
        t.offsets = new int[offsets];
        t.shapeData = new int[shapeData];
        t.indices = new int[indices];
        t.stringArrays = new int[stringArrays];
        t.doubleAttributes = new double[doubleAttributes];
        t.stringAttributes = new char[stringAttributes];
        t.boolAttributes = new boolean[boolAttributes];
        return t;
    }
}
