package kbtest;

import com.velk.kovabase.Num;
import com.velk.kovabaseapi.Driver;
import com.velk.kovabaseapi.EnumRows;
import com.velk.kovabaseapi.Envelope;
import com.velk.kovabaseapi.FieldDef;
import com.velk.kovabaseapi.Geodatabase;
import com.velk.kovabaseapi.KovabaseObject;
import com.velk.kovabaseapi.Row;
import com.velk.kovabaseapi.Table;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/** The geodatabase natives in a VM: GeodatabaseJvmTest <case> <fixture.geojson>. */
public final class GeodatabaseJvmTest {
    static final int S_OK = 0;
    static final int E_END_OF_ROWS = -2147217500;
    static final int E_INVALID_ARGUMENT = -2147217499;
    static final int E_INVALID_HANDLE = -2147217498;
    static final int E_NOT_FOUND = -2147217497;
    static final int E_NOT_SUPPORTED = -2147217496;

    static final Driver DRIVER = new Driver();
    static final KovabaseObject DISPOSER = new KovabaseObject();
    static int failures = 0;
    static String fixture;

    static void check(boolean condition, String what) {
        if (!condition) {
            System.err.println("FAILED: " + what);
            failures++;
        }
    }

    static void equal(Object expected, Object actual, String what) {
        check(expected.equals(actual), what + ": expected " + expected + ", got " + actual);
    }

    static char[] w(String text) {
        return text.toCharArray();
    }

    static String run(String... command) throws IOException, InterruptedException {
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        // Tools run without the sanitizer runtime the VM may have been given.
        builder.environment().remove("LD_PRELOAD");
        Process process = builder.start();
        byte[] output = process.getInputStream().readAllBytes();
        int status = process.waitFor();
        String text = new String(output, StandardCharsets.UTF_8);
        check(status == 0, String.join(" ", command) + " exited with " + status + ":\n" + text);
        return text;
    }

    static String field(String name, String type, int length) {
        return "<GPFieldInfoEx><Name>" + name + "</Name><FieldType>" + type + "</FieldType><IsNullable>true"
            + "</IsNullable><Length>" + length + "</Length></GPFieldInfoEx>";
    }

    static String tableDefinition(String name) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DEFeatureClassInfo><Name>" + name + "</Name>"
            + "<GPFieldInfoExs>" + field("small", "esriFieldTypeSmallInteger", 2)
            + field("whole", "esriFieldTypeInteger", 4) + field("single", "esriFieldTypeSingle", 4)
            + field("real", "esriFieldTypeDouble", 8) + field("label", "esriFieldTypeString", 40)
            + field("stamp", "esriFieldTypeDate", 8) + field("data", "esriFieldTypeBlob", 0)
            + field("ident", "esriFieldTypeGUID", 38) + field("global", "esriFieldTypeGlobalID", 38)
            + field("note", "esriFieldTypeXML", 0) + "</GPFieldInfoExs><ShapeType>esriGeometryPoint</ShapeType>"
            + "<SpatialReference><WKID>4326</WKID></SpatialReference></DEFeatureClassInfo>";
    }

    static String fixtureGeodatabase(String name) throws Exception {
        String gdb = new File(name).getAbsolutePath();
        run("ogr2ogr", "-f", "OpenFileGDB", gdb, fixture, "-nln", "points", "-lco", "FEATURE_DATASET=city");
        return gdb;
    }

    static Geodatabase open(String gdb) {
        Geodatabase geodatabase = new Geodatabase();
        equal(S_OK, DRIVER.OpenGeodatabase(w(gdb), geodatabase), "OpenGeodatabase " + gdb);
        return geodatabase;
    }

    static Table openTable(Geodatabase geodatabase, String path) {
        Table table = new Table();
        equal(S_OK, geodatabase.OpenTable(w(path), table), "OpenTable " + path);
        return table;
    }

    static void dispose(int code, KovabaseObject object) {
        DISPOSER.Dispose(code, object.getHandle());
    }

    // Java -> natives -> a file geodatabase that ogrinfo and ogr2ogr read.
    static void written() throws Exception {
        String gdb = new File("written.gdb").getAbsolutePath();
        Geodatabase geodatabase = new Geodatabase();
        equal(S_OK, DRIVER.CreateGeodatabase(w(gdb), geodatabase), "CreateGeodatabase");
        Table table = new Table();
        equal(S_OK, geodatabase.CreateTable(tableDefinition("kinds"), w(""), table), "CreateTable");
        for (int i = 0; i < 5; i++) {
            Row row = new Row();
            equal(S_OK, table.CreateRowObject(row), "CreateRowObject");
            equal(S_OK, table.Insert(row), "Insert");
            dispose(7, row);
        }
        equal(S_OK, geodatabase.CloseTable(table), "CloseTable");
        equal(S_OK, DRIVER.CloseGeodatabase(geodatabase), "CloseGeodatabase");
        dispose(12, table);
        dispose(13, geodatabase);
        String info = run("ogrinfo", "-ro", "-so", "-al", gdb);
        for (String line : new String[] {"Layer name: kinds", "Feature Count: 5", "small: Integer(Int16)",
                                         "whole: Integer ", "single: Real(Float32)", "real: Real ",
                                         "label: String (40.0)", "stamp: DateTime", "data: Binary",
                                         "ident: String", "global: String", "note: String"}) {
            check(info.contains(line), "ogrinfo shows '" + line + "':\n" + info);
        }
        run("ogr2ogr", "-f", "GPKG", new File("written.gpkg").getAbsolutePath(), gdb);
    }

    // A geodatabase made by ogr2ogr, read through the natives.
    static void read() throws Exception {
        Geodatabase geodatabase = open(fixtureGeodatabase("read.gdb"));
        List<String> children = new ArrayList<>(Arrays.asList("before"));
        equal(S_OK, geodatabase.GetChildDatasets(w("\\city"), w("Feature Class"), children), "GetChildDatasets");
        equal(Arrays.asList("before", "\\city\\points"), children, "child datasets");
        StringBuilder definition = new StringBuilder("head:");
        equal(S_OK, geodatabase.GetDatasetDefinition(w("\\city\\points"), w("Feature Class"), definition),
              "GetDatasetDefinition");
        check(definition.toString().startsWith("head:") && definition.indexOf("<Name>points</Name>") > 0,
              "definition names the table");
        Table table = openTable(geodatabase, "\\city\\points");
        List<FieldDef> fields = new ArrayList<>();
        FieldDef first = new FieldDef(null);
        fields.add(first);
        equal(S_OK, table.GetFields(fields), "GetFields");
        equal(6, fields.size(), "one FieldDef per field after the one there");
        check(fields.get(0) == first, "the former element stays first");
        for (int i = 1; i < fields.size(); i++) {
            check(fields.get(i).getParent() == table, "FieldDef constructed with the receiver");
            check(fields.get(i).getHandle() != 0, "FieldDef owns a native copy");
            for (int j = 1; j < i; j++) {
                check(fields.get(i).getHandle() != fields.get(j).getHandle(), "each copy is its own");
            }
        }
        Num count = new Num();
        count.value = -5;
        equal(S_OK, table.GetRowCount(count), "GetRowCount");
        equal(4.0, count.value, "row count");
        for (int i = 1; i < fields.size(); i++) {
            dispose(11, fields.get(i));
        }
        dispose(12, table);
        DRIVER.CloseGeodatabase(geodatabase);
        dispose(13, geodatabase);
    }

    static void conversions() throws Exception {
        String gdb = fixtureGeodatabase("conversions.gdb");
        Geodatabase geodatabase = open(gdb);
        // A char[] reaches the library whole: the path with a NUL and more is not the real one.
        Geodatabase other = new Geodatabase();
        equal(E_INVALID_ARGUMENT, DRIVER.OpenGeodatabase(w(gdb + "\0tail"), other), "path with a NUL");
        dispose(13, other);
        Table missing = new Table();
        equal(E_NOT_FOUND, geodatabase.OpenTable(w("points\0"), missing), "table name with a NUL");
        dispose(12, missing);
        Table empty = new Table();
        equal(E_INVALID_ARGUMENT, geodatabase.OpenTable(new char[0], empty), "empty char[]");
        dispose(12, empty);
        Table table = openTable(geodatabase, "points");

        Num editable = new Num();
        editable.value = 7;
        equal(S_OK, table.IsEditable(editable), "IsEditable");
        equal(1.0, editable.value, "editable gives 1.0");
        StringBuilder query = new StringBuilder("q:");
        equal(S_OK, geodatabase.GetQueryName(w("\\city\\points"), query), "GetQueryName");
        equal("q:points", query.toString(), "query name appended");
        StringBuilder nothing = new StringBuilder("x");
        equal(E_NOT_FOUND, geodatabase.GetQueryName(w("nowhere"), nothing), "GetQueryName of nothing");
        equal("x", nothing.toString(), "empty text appended");

        List<String> domains = new ArrayList<>(Arrays.asList("kept"));
        equal(S_OK, geodatabase.GetDomains(domains), "GetDomains");
        equal(Arrays.asList("kept"), domains, "no domains: the list as it was");
        equal(S_OK, geodatabase.CreateDomain("<GPCodedValueDomain2><DomainName>kinds</DomainName><FieldType>"
            + "esriFieldTypeInteger</FieldType><CodedValues><CodedValue><Name>one</Name><Code>1</Code>"
            + "</CodedValue></CodedValues></GPCodedValueDomain2>"), "CreateDomain");
        equal(S_OK, geodatabase.CreateDomain("<GPRangeDomain2><DomainName>heights</DomainName><FieldType>"
            + "esriFieldTypeDouble</FieldType><MinValue>0</MinValue><MaxValue>9</MaxValue></GPRangeDomain2>"),
              "CreateDomain range");
        equal(S_OK, geodatabase.GetDomains(domains), "GetDomains");
        equal(3, domains.size(), "two domains after the kept one");
        equal("kept", domains.get(0), "kept stays first");
        StringBuilder domain = new StringBuilder();
        equal(S_OK, geodatabase.GetDomainDefinition(w("kinds"), domain), "GetDomainDefinition");
        check(domain.indexOf("kinds") >= 0, "domain definition");

        equal(S_OK, table.AddIndex("<Index><Name>by_rank</Name><Fields><FieldArray><Field><Name>rank</Name>"
            + "</Field></FieldArray></Fields></Index>"), "AddIndex");
        List<String> indexes = new ArrayList<>(Arrays.asList("kept"));
        equal(S_OK, table.GetIndexes(indexes), "GetIndexes");
        check(indexes.size() >= 2 && indexes.get(0).equals("kept"), "indexes appended: " + indexes);
        check(indexes.get(indexes.size() - 1).contains("by_rank"), "the new index last: " + indexes);

        equal(S_OK, geodatabase.CloseTable(table), "CloseTable");
        editable.value = 7;
        equal(E_INVALID_HANDLE, table.IsEditable(editable), "IsEditable on a closed table");
        equal(0.0, editable.value, "a Num the call set no value for gets 0");
        dispose(12, table);
        DRIVER.CloseGeodatabase(geodatabase);
        dispose(13, geodatabase);
    }

    static void handles() throws Exception {
        Geodatabase geodatabase = open(fixtureGeodatabase("handles.gdb"));
        Table table = openTable(geodatabase, "points");
        long handle = table.getHandle();
        for (int code : new int[] {0, 14, -1, 13}) {
            DISPOSER.Dispose(code, handle);
        }
        for (int code = 0; code <= 14; code++) {
            DISPOSER.Dispose(code, 0);
        }
        Num count = new Num();
        equal(S_OK, table.GetRowCount(count), "the table lives after wrong codes");
        equal(4.0, count.value, "row count");
        // Closed, the same object is reached.
        equal(S_OK, geodatabase.CloseTable(table), "CloseTable");
        equal(handle, table.getHandle(), "same handle after CloseTable");
        equal(E_INVALID_HANDLE, table.GetRowCount(count), "closed table");
        DISPOSER.Dispose(12, handle);
        DISPOSER.Dispose(12, handle);
        equal(E_INVALID_HANDLE, table.GetRowCount(count), "a disposed table is not reached");

        Geodatabase bad = new Geodatabase();
        check(DRIVER.OpenGeodatabase(w(new File("no-such.gdb").getAbsolutePath()), bad) != S_OK, "bad path fails");
        check(bad.getHandle() != 0, "a Geodatabase is attached whatever the status");
        dispose(13, bad);
        dispose(13, bad);

        Table points = openTable(geodatabase, "points");
        equal(S_OK, DRIVER.CloseGeodatabase(geodatabase), "CloseGeodatabase");
        equal(E_INVALID_HANDLE, points.GetRowCount(count), "a closed geodatabase's table is gone");
        dispose(12, points);
        dispose(13, geodatabase);

        Geodatabase reopened = open(new File("handles.gdb").getAbsolutePath());
        Table again = openTable(reopened, "points");
        EnumRows rows = new EnumRows();
        equal(E_INVALID_ARGUMENT, again.Search(w("*"), w("no_such = 1"), true, rows), "failing Search");
        check(rows.getHandle() != 0, "a failing Search attaches an EnumRows");
        dispose(8, rows);
        Envelope envelope = new Envelope();
        equal(S_OK, again.GetExtent(envelope), "GetExtent");
        EnumRows inside = new EnumRows();
        equal(S_OK, again.Search(w("*"), w(""), envelope, true, inside), "Search in the extent");
        dispose(8, inside);
        dispose(9, envelope);

        // Null arguments are refused before any call.
        equal(E_INVALID_ARGUMENT, again.GetRowCount(null), "null Num");
        equal(E_INVALID_ARGUMENT, again.GetFields(null), "null List");
        equal(E_INVALID_ARGUMENT, reopened.OpenTable(null, new Table()), "null char[]");
        equal(E_INVALID_ARGUMENT, again.AddField((String) null), "null String");
        equal(E_INVALID_ARGUMENT, DRIVER.OpenGeodatabase(w("x"), null), "null Geodatabase");
        equal(E_INVALID_HANDLE, new Table().GetRowCount(count), "handle 0");
        dispose(12, again);
        DRIVER.CloseGeodatabase(reopened);
        dispose(13, reopened);

        FieldDef made = new FieldDef(null);
        equal(0, new Table().CreateFieldDef(made), "CreateFieldDef");
        check(made.getHandle() != 0, "CreateFieldDef attaches");
        dispose(11, made);

        for (int status : new int[] {0, E_END_OF_ROWS, E_INVALID_ARGUMENT, E_NOT_SUPPORTED}) {
            char[] text = DISPOSER.GetErrorDescription(status);
            check(text != null && text.length > 0, "description of " + status);
        }
        check(DISPOSER.GetErrorDescription(424242) == null, "no description: null");
        equal(0, DRIVER.ClearErrors(), "ClearErrors");
    }

    static void notSupported() throws Exception {
        String gdb = fixtureGeodatabase("unsupported.gdb");
        String before = run("ogrinfo", "-ro", "-al", gdb);
        Geodatabase geodatabase = open(gdb);
        Table table = openTable(geodatabase, "points");
        Num num = new Num();
        equal(E_NOT_SUPPORTED, geodatabase.Move(w("\\city\\points"), w("\\")), "Move");
        equal(E_NOT_SUPPORTED, table.DeleteIndex(w("FDO_OBJECTID")), "DeleteIndex");
        equal(E_NOT_SUPPORTED, table.EnableSubtypes(w("rank"), "<Subtypes/>"), "EnableSubtypes");
        equal(E_NOT_SUPPORTED, table.DisableSubtypes(), "DisableSubtypes");
        equal(E_NOT_SUPPORTED, table.GetDefaultSubtypeCode(num), "GetDefaultSubtypeCode");
        equal(E_NOT_SUPPORTED, table.SetDefaultSubtypeCode(1), "SetDefaultSubtypeCode");
        equal(E_NOT_SUPPORTED, table.CreateSubtype("<Subtype/>"), "CreateSubtype");
        equal(E_NOT_SUPPORTED, table.AlterSubtype("<Subtype/>"), "AlterSubtype");
        equal(E_NOT_SUPPORTED, table.DeleteSubtype(w("one")), "DeleteSubtype");
        equal(E_NOT_SUPPORTED, table.SetDocumentation("<metadata/>"), "SetDocumentation");
        dispose(12, table);
        DRIVER.CloseGeodatabase(geodatabase);
        dispose(13, geodatabase);
        equal(before, run("ogrinfo", "-ro", "-al", gdb), "ogrinfo unchanged");
    }

    static void deletion() throws Exception {
        Path plain = Paths.get("plain").toAbsolutePath();
        Files.createDirectories(plain);
        Files.writeString(plain.resolve("keep.txt"), "kept");
        check(DRIVER.DeleteGeodatabase(w(plain.toString())) == E_NOT_FOUND, "plain folder: not found");
        check(Files.exists(plain.resolve("keep.txt")), "plain folder kept");
        String gdb = fixtureGeodatabase("target.gdb");
        Path link = Paths.get("link.gdb").toAbsolutePath();
        Files.createSymbolicLink(link, Paths.get(gdb));
        equal(E_INVALID_ARGUMENT, DRIVER.DeleteGeodatabase(w(link.toString())), "through a link");
        check(Files.exists(Paths.get(gdb, "a00000001.gdbtable")), "the linked geodatabase is kept");
        equal(S_OK, DRIVER.DeleteGeodatabase(w(gdb)), "DeleteGeodatabase");
        check(!Files.exists(Paths.get(gdb)), "deleted");
    }

    static void threads() throws Exception {
        String gdb = new File("threads.gdb").getAbsolutePath();
        Geodatabase geodatabase = new Geodatabase();
        equal(S_OK, DRIVER.CreateGeodatabase(w(gdb), geodatabase), "CreateGeodatabase");
        Table[] tables = {new Table(), new Table()};
        equal(S_OK, geodatabase.CreateTable(tableDefinition("left"), w(""), tables[0]), "CreateTable left");
        equal(S_OK, geodatabase.CreateTable(tableDefinition("right"), w(""), tables[1]), "CreateTable right");
        final int rowsEach = 200;
        int[] bad = new int[2];
        Thread[] workers = new Thread[2];
        for (int t = 0; t < 2; t++) {
            final int index = t;
            workers[t] = new Thread(() -> {
                Table table = tables[index];
                for (int i = 0; i < rowsEach; i++) {
                    Row row = new Row();
                    if (table.CreateRowObject(row) != S_OK || table.Insert(row) != S_OK) {
                        bad[index]++;
                    }
                    dispose(7, row);
                    if (i % 40 == 39) {
                        EnumRows rows = new EnumRows();
                        if (table.Search(w("*"), w(""), true, rows) != S_OK) {
                            bad[index]++;
                        }
                        dispose(8, rows);
                    }
                }
            });
            workers[t].start();
        }
        for (Thread worker : workers) {
            worker.join();
        }
        for (int t = 0; t < 2; t++) {
            equal(0, bad[t], "thread " + t + " failures");
            Num count = new Num();
            equal(S_OK, tables[t].GetRowCount(count), "GetRowCount");
            equal((double) rowsEach, count.value, "all rows counted");
            dispose(12, tables[t]);
        }
        DRIVER.CloseGeodatabase(geodatabase);
        dispose(13, geodatabase);
    }

    // The test build's library throws inside the file geodatabase library on request.
    static void thrown() throws Exception {
        Geodatabase geodatabase = open(fixtureGeodatabase("thrown.gdb"));
        Table table = openTable(geodatabase, "points");
        Num count = new Num();
        Seam.throwNext(1);
        equal(-2147217494, table.GetRowCount(count), "bad_alloc gives the out-of-memory status");
        Seam.throwNext(2);
        equal(-2147217493, table.GetRowCount(count), "anything else gives the GDAL-failure status");
        equal(S_OK, table.GetRowCount(count), "and the next call works");
        equal(4.0, count.value, "row count");
        dispose(12, table);
        DRIVER.CloseGeodatabase(geodatabase);
        dispose(13, geodatabase);
    }

    public static void main(String[] args) throws Exception {
        fixture = args[1];
        switch (args[0]) {
            case "written": written(); break;
            case "read": read(); break;
            case "conversions": conversions(); break;
            case "handles": handles(); break;
            case "unsupported": notSupported(); break;
            case "deletion": deletion(); break;
            case "threads": threads(); break;
            case "thrown": thrown(); break;
            default: throw new IllegalArgumentException(args[0]);
        }
        if (failures > 0) {
            System.exit(1);
        }
        System.out.println("passed: " + args[0]);
    }
}
