package kbtest;

import static kbtest.GeodatabaseJvmTest.DRIVER;
import static kbtest.GeodatabaseJvmTest.E_INVALID_ARGUMENT;
import static kbtest.GeodatabaseJvmTest.E_NOT_FOUND;
import static kbtest.GeodatabaseJvmTest.E_NOT_SUPPORTED;
import static kbtest.GeodatabaseJvmTest.E_WRONG_FIELD_TYPE;
import static kbtest.GeodatabaseJvmTest.S_OK;
import static kbtest.GeodatabaseJvmTest.check;
import static kbtest.GeodatabaseJvmTest.dispose;
import static kbtest.GeodatabaseJvmTest.equal;
import static kbtest.GeodatabaseJvmTest.num;
import static kbtest.GeodatabaseJvmTest.open;
import static kbtest.GeodatabaseJvmTest.openTable;
import static kbtest.GeodatabaseJvmTest.run;
import static kbtest.GeodatabaseJvmTest.w;

import com.velk.kovabase.Num;
import com.velk.kovabaseapi.EnumRows;
import com.velk.kovabaseapi.Geodatabase;
import com.velk.kovabaseapi.MultiPartShapeBuffer;
import com.velk.kovabaseapi.MultiPatchShapeBuffer;
import com.velk.kovabaseapi.MultiPointShapeBuffer;
import com.velk.kovabaseapi.PointShapeBuffer;
import com.velk.kovabaseapi.Row;
import com.velk.kovabaseapi.ShapeBuffer;
import com.velk.kovabaseapi.Table;

import java.io.File;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.Arrays;
import java.util.function.Supplier;

/** Shape buffers from Java: built, stored through SetGeometry, read by ogrinfo and back. */
final class ShapeCases {
    private ShapeCases() {
    }

    static final int POINT_Z = 9;
    static final int MULTIPOINT = 8;
    static final int POLYLINE = 3;
    static final int POLYLINE_Z = 10;
    static final int POLYGON = 5;
    static final int MULTIPATCH = 32;
    static final int GENERAL_POLYLINE_CURVES = 50 | 0x20000000;
    static final int GENERAL_MULTIPATCH_NORMALS = 54 | 0x80000000 | 0x08000000;

    static ByteBuffer le(int size) {
        return ByteBuffer.allocate(size).order(ByteOrder.LITTLE_ENDIAN);
    }

    static byte[] pointZBytes() {
        return le(28).putInt(POINT_Z).putDouble(1).putDouble(2).putDouble(3).array();
    }

    // shapeType, box, numPoints, X/Y pairs.
    static byte[] multipointBytes(int declaredPoints) {
        ByteBuffer b = le(40 + 48).putInt(MULTIPOINT).putDouble(0).putDouble(0).putDouble(2).putDouble(1);
        b.putInt(declaredPoints);
        for (double v : new double[] {0, 0, 1, 1, 2, 0}) {
            b.putDouble(v);
        }
        return b.array();
    }

    // A triangle strip: shapeType, box, numParts, numPoints, parts, part types, X/Y, Z range, Z.
    static byte[] stripBytes() {
        ByteBuffer b = le(44 + 8 + 64 + 16 + 32).putInt(MULTIPATCH).putDouble(0).putDouble(0).putDouble(1).putDouble(1);
        b.putInt(1).putInt(4).putInt(0).putInt(0);
        for (double v : new double[] {0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 1, 1}) {
            b.putDouble(v);
        }
        return b.array();
    }

    static MultiPartShapeBuffer multipart(int type, int[] parts, double[] xy) {
        MultiPartShapeBuffer shape = new MultiPartShapeBuffer();
        shape.Create();
        equal(S_OK, shape.Setup(type, parts.length, xy.length / 2, 0), "MultiPart Setup");
        equal(S_OK, shape.SetParts(parts), "SetParts");
        equal(S_OK, shape.SetPoints(xy), "SetPoints");
        equal(S_OK, shape.CalculateExtent(), "CalculateExtent");
        return shape;
    }

    static String featureClass(String name, String shapeType, boolean hasZ) {
        return "<DEFeatureClassInfo><Name>" + name + "</Name><ShapeType>" + shapeType + "</ShapeType><HasZ>" + hasZ
            + "</HasZ></DEFeatureClassInfo>";
    }

    record Stored(String name, String shapeType, boolean hasZ, Supplier<ShapeBuffer> make, String wkt, int points) {
    }

    // The points of any buffer's bytes, read through the typed class of its geometry.
    static double[] pointsOf(byte[] bytes, int count) {
        int type = ByteBuffer.wrap(bytes).order(ByteOrder.LITTLE_ENDIAN).getInt(0) & 0xff;
        double[] out = new double[2 * count];
        Num n = new Num();
        if (type == POINT_Z) {
            PointShapeBuffer p = new PointShapeBuffer();
            p.Create();
            p.SetShapeBuffer(bytes);
            equal(S_OK, p.GetPoint(out), "GetPoint");
            dispose(2, p);
            return out;
        }
        if (type == MULTIPOINT) {
            MultiPointShapeBuffer p = new MultiPointShapeBuffer();
            p.Create();
            p.SetShapeBuffer(bytes);
            equal((double) count, num(p::GetNumPoints, S_OK, "GetNumPoints"), "multipoint count");
            equal(S_OK, p.GetPoints(out), "GetPoints");
            dispose(3, p);
            return out;
        }
        if (type == MULTIPATCH || type == 54) {
            MultiPatchShapeBuffer p = new MultiPatchShapeBuffer();
            p.Create();
            p.SetShapeBuffer(bytes);
            equal((double) count, num(p::GetNumPoints, S_OK, "GetNumPoints"), "multipatch count");
            equal(1.0, num(p::GetNumParts, S_OK, "GetNumParts"), "multipatch parts");
            equal(S_OK, p.GetPoints(out), "GetPoints");
            double[] zs = new double[count];
            equal(S_OK, p.GetZs(zs), "GetZs");
            dispose(5, p);
            double[] both = Arrays.copyOf(out, out.length + count);
            System.arraycopy(zs, 0, both, out.length, count);
            return both;
        }
        MultiPartShapeBuffer p = new MultiPartShapeBuffer();
        p.Create();
        p.SetShapeBuffer(bytes);
        equal((double) count, num(p::GetNumPoints, S_OK, "GetNumPoints"), "multipart count");
        equal(S_OK, p.GetPoints(out), "GetPoints");
        dispose(4, p);
        return out;
    }

    static void shapes() throws Exception {
        Stored[] cases = {
            new Stored("pointz", "esriGeometryPoint", true, () -> {
                PointShapeBuffer p = new PointShapeBuffer();
                p.Create();
                p.SetShapeBuffer(pointZBytes());
                return p;
            }, "POINT Z (1 2 3)", 1),
            new Stored("multipoint", "esriGeometryMultipoint", false, () -> {
                MultiPointShapeBuffer p = new MultiPointShapeBuffer();
                p.Create();
                p.SetShapeBuffer(multipointBytes(3));
                return p;
            }, "MULTIPOINT ((0 0),(1 1),(2 0))", 3),
            new Stored("polyline", "esriGeometryPolyline", false,
                       () -> multipart(POLYLINE, new int[] {0, 2}, new double[] {0, 0, 1, 1, 2, 2, 3, 2}),
                       "MULTILINESTRING ((0 0,1 1),(2 2,3 2))", 4),
            new Stored("polygon", "esriGeometryPolygon", false,
                       () -> multipart(POLYGON, new int[] {0, 5}, new double[] {0, 0, 0, 10, 10, 10, 10, 0, 0, 0,
                                                                               2, 2, 4, 2, 4, 4, 2, 4, 2, 2}),
                       "MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2)))", 10),
            new Stored("strip", "esriGeometryMultiPatch", true, () -> {
                MultiPatchShapeBuffer p = new MultiPatchShapeBuffer();
                p.Create();
                p.SetShapeBuffer(stripBytes());
                return p;
            }, "TIN Z (((0 0 0,1 0 0,0 1 1,0 0 0)),((1 0 0,0 1 1,1 1 1,1 0 0)))", 4),
        };
        String gdb = new File("shapes.gdb").getAbsolutePath();
        Geodatabase geodatabase = new Geodatabase();
        equal(S_OK, DRIVER.CreateGeodatabase(w(gdb), geodatabase), "CreateGeodatabase");
        double[][] written = new double[cases.length][];
        for (int i = 0; i < cases.length; i++) {
            Stored c = cases[i];
            Table table = new Table();
            equal(S_OK, geodatabase.CreateTable(featureClass(c.name, c.shapeType, c.hasZ), w(""), table), "CreateTable");
            ShapeBuffer shape = c.make.get();
            written[i] = pointsOf(shape.GetShapeBuffer(), c.points);
            Row row = new Row();
            equal(S_OK, table.CreateRowObject(row), "CreateRowObject");
            equal(S_OK, row.SetGeometry(shape), "SetGeometry " + c.name);
            equal(S_OK, table.Insert(row), "Insert " + c.name);
            if (i == 0) {
                // A point into a multipoint table is of the wrong type.
                MultiPointShapeBuffer many = new MultiPointShapeBuffer();
                many.Create();
                many.SetShapeBuffer(multipointBytes(3));
                equal(E_WRONG_FIELD_TYPE, row.SetGeometry(many), "a multipoint into a point table");
                // Counts that do not fit the bytes.
                many.SetShapeBuffer(multipointBytes(1000));
                equal(E_INVALID_ARGUMENT, row.SetGeometry(many), "SetGeometry of a buffer whose points do not fit");
                double[] two = new double[2];
                equal(E_INVALID_ARGUMENT, many.GetPoints(two), "GetPoints of a buffer whose points do not fit");
                dispose(3, many);
            }
            dispose(7, row);
            dispose(2 + i, shape);
            equal(S_OK, geodatabase.CloseTable(table), "CloseTable");
            dispose(12, table);
        }
        equal(S_OK, DRIVER.CloseGeodatabase(geodatabase), "CloseGeodatabase");
        dispose(13, geodatabase);

        String info = run("ogrinfo", "-ro", "-al", gdb);
        for (Stored c : cases) {
            check(info.contains("  " + c.wkt + "\n"), "ogrinfo shows " + c.wkt + ":\n" + info);
        }

        geodatabase = open(gdb);
        for (int i = 0; i < cases.length; i++) {
            Stored c = cases[i];
            Table table = openTable(geodatabase, c.name);
            EnumRows rows = new EnumRows();
            equal(S_OK, table.Search(w("*"), w(""), true, rows), "Search");
            Row row = new Row();
            equal(S_OK, rows.Next(row), "Next");
            ShapeBuffer back = new ShapeBuffer();
            equal(S_OK, row.GetGeometry(back), "GetGeometry " + c.name);
            check(back.getHandle() != 0, "GetGeometry attaches a buffer");
            check(Arrays.equals(written[i], pointsOf(back.GetShapeBuffer(), c.points)),
                  c.name + " reads back with the same coordinates");
            dispose(6, back);
            dispose(7, row);
            dispose(8, rows);
            dispose(12, table);
        }
        equal(S_OK, DRIVER.CloseGeodatabase(geodatabase), "CloseGeodatabase");
        dispose(13, geodatabase);
    }

    // The natives on buffers alone: raw bytes, type tests, copies of the Java array's length.
    static void buffers() throws Exception {
        MultiPartShapeBuffer line = multipart(POLYLINE_Z, new int[] {0, 2}, new double[] {1, 2, 3, 4, 5, 6, 7, 8});
        double[] four = new double[4];
        equal(S_OK, line.GetPoints(four), "GetPoints into a double[4]");
        check(Arrays.equals(new double[] {1, 2, 3, 4}, four), "exactly the first four doubles");
        check(line.HasZs(POLYLINE_Z) && !line.HasZs(POLYLINE) && line.HasZs(POINT_Z), "HasZs from its argument alone");
        check(line.HasCurves(GENERAL_POLYLINE_CURVES) && !line.HasMs(POLYLINE_Z), "HasCurves, HasMs");
        Num type = new Num();
        equal(S_OK, line.GetShapeType(type), "GetShapeType");
        equal((double) POLYLINE_Z, type.value, "the shape type");
        equal(S_OK, line.GetGeometryType(type), "GetGeometryType");
        equal(3.0, type.value, "a polyline");

        // Arrays longer than the buffer's data: nothing copied.
        double[] many = new double[9];
        Arrays.fill(many, -1);
        equal(E_INVALID_ARGUMENT, line.GetPoints(many), "GetPoints into a longer array");
        check(Arrays.stream(many).allMatch(v -> v == -1), "nothing copied");
        equal(E_INVALID_ARGUMENT, line.SetPoints(new double[9]), "SetPoints of a longer array");
        equal(E_INVALID_ARGUMENT, line.SetParts(new int[3]), "SetParts of a longer array");
        equal(E_INVALID_ARGUMENT, line.SetZs(new double[5]), "SetZs of a longer array");
        equal(S_OK, line.SetZs(new double[] {9, 9, 9}), "SetZs of a shorter array");
        equal(S_OK, line.GetPoints(four), "GetPoints");
        check(Arrays.equals(new double[] {1, 2, 3, 4}, four), "points unchanged by the refused copies");
        double[] zs = new double[4];
        equal(S_OK, line.GetZs(zs), "GetZs");
        check(Arrays.equals(new double[] {9, 9, 9, 0}, zs), "the shorter copy: its own length");

        MultiPatchShapeBuffer patch = new MultiPatchShapeBuffer();
        patch.Create();
        equal(S_OK, patch.Setup(GENERAL_MULTIPATCH_NORMALS, 1, 3, 0, 0, 0), "MultiPatch Setup");
        float[] normals = new float[10];
        equal(E_INVALID_ARGUMENT, patch.GetNormals(normals), "GetNormals into a longer array");
        equal(S_OK, patch.GetNormals(new float[9]), "GetNormals of the nine values");
        Num first = new Num();
        Num second = new Num();
        check(patch.GetMaterials(first, second, new int[1], new byte[1]) != S_OK, "no materials");
        dispose(5, patch);

        // Raw bytes in and out; an empty buffer gives an empty array.
        byte[] hundred = new byte[100];
        for (int i = 0; i < hundred.length; i++) {
            hundred[i] = (byte) (i * 7);
        }
        PointShapeBuffer point = new PointShapeBuffer();
        point.Create();
        byte[] none = point.GetShapeBuffer();
        check(none != null && none.length == 0 && point.IsEmpty(), "an empty buffer's bytes");
        point.SetShapeBuffer(hundred);
        check(Arrays.equals(hundred, point.GetShapeBuffer()), "SetShapeBuffer keeps the 100 bytes");
        point.SetEmpty();
        check(point.IsEmpty() && point.GetShapeBuffer().length == 0, "SetEmpty");
        check(point.Allocate(64) && !point.Allocate(-1), "Allocate");

        // Curves OGR cannot hold.
        MultiPartShapeBuffer bezier = new MultiPartShapeBuffer();
        bezier.Create();
        equal(S_OK, bezier.Setup(GENERAL_POLYLINE_CURVES, 1, 3, 1), "Setup with a curve");
        byte[] bytes = bezier.GetShapeBuffer();
        ByteBuffer.wrap(bytes).order(ByteOrder.LITTLE_ENDIAN).putInt(44 + 4 + 48 + 4 + 4, 4);
        bezier.SetShapeBuffer(bytes);
        equal(S_OK, bezier.PackCurves(), "PackCurves");
        equal(1.0, num(bezier::GetNumCurves, S_OK, "GetNumCurves"), "one curve");
        String gdb = new File("curves.gdb").getAbsolutePath();
        Geodatabase geodatabase = new Geodatabase();
        equal(S_OK, DRIVER.CreateGeodatabase(w(gdb), geodatabase), "CreateGeodatabase");
        Table table = new Table();
        equal(S_OK, geodatabase.CreateTable(featureClass("arcs", "esriGeometryPolyline", false), w(""), table),
              "CreateTable");
        Row row = new Row();
        equal(S_OK, table.CreateRowObject(row), "CreateRowObject");
        equal(E_NOT_SUPPORTED, row.SetGeometry(bezier), "a Bezier curve");
        dispose(7, row);
        dispose(12, table);
        // A table without shapes: GetGeometry fails and still attaches a buffer.
        Table plain = new Table();
        equal(S_OK, geodatabase.CreateTable("<DETableInfo><Name>plain</Name></DETableInfo>", w(""), plain),
              "CreateTable without shapes");
        Row plainRow = new Row();
        equal(S_OK, plain.CreateRowObject(plainRow), "CreateRowObject");
        ShapeBuffer none2 = new ShapeBuffer();
        equal(E_NOT_FOUND, plainRow.GetGeometry(none2), "GetGeometry without a shape field");
        check(none2.getHandle() != 0 && none2.IsEmpty(), "an empty buffer attached whatever the status");
        dispose(6, none2);
        dispose(7, plainRow);
        dispose(12, plain);
        equal(S_OK, DRIVER.CloseGeodatabase(geodatabase), "CloseGeodatabase");
        dispose(13, geodatabase);

        dispose(4, line);
        dispose(4, bezier);
        dispose(2, point);
    }
}
