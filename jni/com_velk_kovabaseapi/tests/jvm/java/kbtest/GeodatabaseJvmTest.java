package kbtest;

import com.velk.kovabase.Num;
import com.velk.kovabaseapi.Driver;
import com.velk.kovabaseapi.EnumRows;
import com.velk.kovabaseapi.Envelope;
import com.velk.kovabaseapi.FieldDef;
import com.velk.kovabaseapi.FieldInfo;
import com.velk.kovabaseapi.Geodatabase;
import com.velk.kovabaseapi.KovabaseObject;
import com.velk.kovabaseapi.Row;
import com.velk.kovabaseapi.SpatialReferenceInfo;
import com.velk.kovabaseapi.SpatialReferences;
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
import java.util.function.ToIntFunction;

/** The geodatabase natives in a VM: GeodatabaseJvmTest <case> <fixture.geojson>. */
public final class GeodatabaseJvmTest {
    static final int S_OK = 0;
    static final int E_END_OF_ROWS = -2147217500;
    static final int E_INVALID_ARGUMENT = -2147217499;
    static final int E_INVALID_HANDLE = -2147217498;
    static final int E_NOT_FOUND = -2147217497;
    static final int E_NOT_SUPPORTED = -2147217496;
    static final int E_WRONG_FIELD_TYPE = -2147217495;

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
        long files;
        try (java.util.stream.Stream<Path> listed = Files.list(Paths.get(gdb))) {
            files = listed.count();
        }
        for (String spelling : new String[] {link.toString(), link + "/", link + "/."}) {
            equal(E_INVALID_ARGUMENT, DRIVER.DeleteGeodatabase(w(spelling)), "through a link: " + spelling);
            try (java.util.stream.Stream<Path> listed = Files.list(Paths.get(gdb))) {
                equal(files, listed.count(), "the linked geodatabase is kept: " + spelling);
            }
        }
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


    static double num(ToIntFunction<Num> call, int expectedStatus, String what) {
        Num value = new Num();
        value.value = -99;
        equal(expectedStatus, call.applyAsInt(value), what);
        return value.value;
    }

    static String text(ToIntFunction<StringBuilder> call, String what) {
        StringBuilder value = new StringBuilder();
        equal(S_OK, call.applyAsInt(value), what);
        return value.toString();
    }

    // One kind of field: how a value is set, what ogrinfo prints for it and how it reads back.
    static final class Kind {
        final String field;
        final ToIntFunction<Row> set;
        final String shown;
        final java.util.function.Predicate<Row> readsBack;

        Kind(String field, ToIntFunction<Row> set, String shown, java.util.function.Predicate<Row> readsBack) {
            this.field = field;
            this.set = set;
            this.shown = shown;
            this.readsBack = readsBack;
        }
    }

    static final int[] DATE = {0, 28, 7, 19, 9, 122, 0, 0, 0};
    // Values above the field widths: only their low bits pass.
    static final int[] GUID = {0x12345678, 0x1ABCD, 0x10EF01, 0x1A0, 0x2B1, 0x3C2, 0xD3, 0xE4, 0xF5, 0x7A6, 0xB7};
    static final int[] GUID_READ = {0x12345678, 0xABCD, 0xEF01, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0xA6, 0xB7};

    static boolean inGuidRanges(int[] guid) {
        for (int i = 1; i < 11; i++) {
            if (guid[i] < 0 || guid[i] > (i < 3 ? 65535 : 255)) {
                return false;
            }
        }
        return true;
    }

    // Java -> row -> file (ogrinfo) -> getters, per field kind.
    static void rows() throws Exception {
        String gdb = new File("rows.gdb").getAbsolutePath();
        Geodatabase geodatabase = new Geodatabase();
        equal(S_OK, DRIVER.CreateGeodatabase(w(gdb), geodatabase), "CreateGeodatabase");
        Table table = new Table();
        equal(S_OK, geodatabase.CreateTable(tableDefinition("kinds"), w(""), table), "CreateTable");
        String cjk = "\u4e2d\u592e\u5927\u8857";
        Kind[] kinds = {
            new Kind("small", r -> r.SetShort(w("small"), (short) 7), "small (Integer(Int16)) = 7",
                     r -> num(v -> r.GetShort(w("small"), v), S_OK, "GetShort") == 7.0),
            new Kind("whole", r -> r.SetInteger(w("whole"), 70000), "whole (Integer) = 70000",
                     r -> num(v -> r.GetInteger(w("whole"), v), S_OK, "GetInteger") == 70000.0),
            new Kind("single", r -> r.SetFloat(w("single"), 1.5f), "single (Real(Float32)) = 1.5",
                     r -> num(v -> r.GetFloat(w("single"), v), S_OK, "GetFloat") == 1.5),
            new Kind("real", r -> r.SetDouble(w("real"), 2.25), "real (Real) = 2.25",
                     r -> num(v -> r.GetDouble(w("real"), v), S_OK, "GetDouble") == 2.25),
            new Kind("label", r -> r.SetString(w("label"), w(cjk)), "label (String) = " + cjk,
                     r -> text(b -> r.GetString(w("label"), b), "GetString").equals(cjk)),
            new Kind("stamp", r -> r.SetDate(w("stamp"), DATE), "stamp (DateTime) = 2022/10/19 07:28:00", r -> {
                int[] date = new int[9];
                Arrays.fill(date, -1);
                equal(S_OK, r.GetDate(w("stamp"), date), "GetDate");
                return Arrays.equals(new int[] {0, 28, 7, 19, 9, 122, 3, 291, 0}, date);
            }),
            new Kind("ident", r -> r.SetGUID(w("ident"), GUID), "ident (String) = {12345678-ABCD-EF01-A0B1-C2D3E4F5A6B7}",
                     r -> {
                int[] guid = new int[11];
                equal(S_OK, r.GetGUID(w("ident"), guid), "GetGUID");
                return Arrays.equals(GUID_READ, guid);
            }),
            new Kind("data", r -> r.SetBinary(w("data"), new byte[] {0, (byte) 0xFF, 0x10}), "data (Binary) = 00FF10",
                     r -> {
                byte[][] out = new byte[1][];
                equal(S_OK, r.GetBinary(w("data"), out), "GetBinary");
                return Arrays.equals(new byte[] {0, (byte) 0xFF, 0x10}, out[0]);
            }),
            new Kind("note", r -> r.SetXML(w("note"), "<note>\u00e9</note>"), "note (String) = <note>\u00e9</note>",
                     r -> text(b -> r.GetXML(w("note"), b), "GetXML").equals("<note>\u00e9</note>")),
        };
        Row full = new Row();
        equal(S_OK, table.CreateRowObject(full), "CreateRowObject");
        for (Kind kind : kinds) {
            equal(S_OK, kind.set.applyAsInt(full), "set " + kind.field);
        }
        equal(S_OK, table.Insert(full), "Insert");
        // The second row: a text cut at its NUL, and a value set and then made null.
        Row sparse = new Row();
        equal(S_OK, table.CreateRowObject(sparse), "CreateRowObject");
        equal(S_OK, sparse.SetString(w("label"), w("cut\0off")), "SetString with a NUL");
        equal(S_OK, sparse.SetInteger(w("whole"), 5), "SetInteger");
        equal(S_OK, sparse.SetNull(w("whole")), "SetNull");
        equal(S_OK, table.Insert(sparse), "Insert");
        dispose(7, full);
        dispose(7, sparse);
        equal(S_OK, geodatabase.CloseTable(table), "CloseTable");
        dispose(12, table);
        equal(S_OK, DRIVER.CloseGeodatabase(geodatabase), "CloseGeodatabase");
        dispose(13, geodatabase);

        String info = run("ogrinfo", "-ro", "-al", gdb);
        for (Kind kind : kinds) {
            check(info.contains(kind.shown), "ogrinfo shows '" + kind.shown + "':\n" + info);
        }
        check(info.contains("label (String) = cut\n"), "the text cut at its NUL:\n" + info);
        check(info.contains("whole (Integer) = (null)"), "the null value:\n" + info);

        geodatabase = open(gdb);
        table = openTable(geodatabase, "kinds");
        EnumRows rows = new EnumRows();
        equal(S_OK, table.Search(w("*"), w(""), true, rows), "Search");
        Row first = new Row();
        equal(S_OK, rows.Next(first), "Next");
        for (Kind kind : kinds) {
            check(kind.readsBack.test(first), kind.field + " reads back");
        }
        equal(0.0, num(v -> first.IsNull(w("whole"), v), S_OK, "IsNull"), "a set value is not null");
        equal(1.0, num(v -> first.GetOID(v), S_OK, "GetOID"), "the first object id");
        int[] global = new int[11];
        equal(S_OK, first.GetGlobalID(global), "GetGlobalID");
        check(inGuidRanges(global) && !Arrays.equals(new int[11], global), "a generated GlobalID");
        Row second = new Row();
        equal(S_OK, rows.Next(second), "Next");
        equal("cut", text(b -> second.GetString(w("label"), b), "GetString"), "read up to the NUL");
        equal(1.0, num(v -> second.IsNull(w("whole"), v), S_OK, "IsNull"), "a null value");
        byte[][] empty = new byte[1][];
        equal(S_OK, second.GetBinary(w("data"), empty), "GetBinary of nothing");
        check(empty[0] != null && empty[0].length == 0, "an empty byte[]");
        int[] noDate = new int[9];
        Arrays.fill(noDate, 7);
        equal(E_NOT_FOUND, second.GetDate(w("stamp"), noDate), "GetDate of a null date");
        check(Arrays.equals(new int[9], noDate), "an unset date is written as zeros");
        for (int[] bad : new int[][] {{0, 0, 0, 0, 9, 122, 0, 0, 0}, {0, 0, 24, 1, 9, 122, 0, 0, 0},
                                      {0, 0, 0, 1, 12, 122, 0, 0, 0}, {0, 60, 0, 1, 9, 122, 0, 0, 0}}) {
            equal(E_INVALID_ARGUMENT, second.SetDate(w("stamp"), bad), "SetDate of " + Arrays.toString(bad));
        }
        equal(E_INVALID_ARGUMENT, second.SetDate(w("stamp"), new int[8]), "SetDate of an int[8]");
        Row end = new Row();
        equal(E_END_OF_ROWS, rows.Next(end), "Next at the end");
        check(end.getHandle() != 0, "a Row is attached at the end too");
        List<FieldDef> fields = new ArrayList<>();
        equal(S_OK, rows.GetFields(fields), "EnumRows.GetFields");
        check(fields.size() >= 10 && fields.get(0).getParent() == rows, "fields of the cursor, parent the cursor");
        for (FieldDef field : fields) {
            dispose(11, field);
        }
        FieldInfo rowInfo = new FieldInfo();
        equal(S_OK, first.GetFieldInformation(rowInfo), "Row.GetFieldInformation");
        double count = num(v -> rowInfo.GetFieldCount(v), S_OK, "GetFieldCount");
        boolean guidKind = false;
        for (int i = 0; i < count; i++) {
            final int index = i;
            StringBuilder name = new StringBuilder();
            rowInfo.GetFieldName(i, name);
            if (name.toString().equals("ident")) {
                guidKind = num(v -> rowInfo.GetFieldType(index, v), S_OK, "GetFieldType") == 10.0;
            }
        }
        check(guidKind, "the GUID field's kind is GUID");
        rows.Close();
        for (KovabaseObject object : new KovabaseObject[] {first, second, end}) {
            dispose(7, object);
        }
        dispose(10, rowInfo);
        dispose(8, rows);

        // A typed call on a field of another kind: the wrong-type status and nothing written.
        Row fresh = new Row();
        equal(S_OK, table.CreateRowObject(fresh), "CreateRowObject");
        Num n = new Num();
        StringBuilder b = new StringBuilder();
        Object[][] wrong = {
            {"GetShort", (ToIntFunction<Row>) r -> r.GetShort(w("whole"), n)},
            {"SetShort", (ToIntFunction<Row>) r -> r.SetShort(w("whole"), (short) 1)},
            {"GetInteger", (ToIntFunction<Row>) r -> r.GetInteger(w("small"), n)},
            {"SetInteger", (ToIntFunction<Row>) r -> r.SetInteger(w("small"), 1)},
            {"GetFloat", (ToIntFunction<Row>) r -> r.GetFloat(w("real"), n)},
            {"SetFloat", (ToIntFunction<Row>) r -> r.SetFloat(w("real"), 1f)},
            {"GetDouble", (ToIntFunction<Row>) r -> r.GetDouble(w("single"), n)},
            {"SetDouble", (ToIntFunction<Row>) r -> r.SetDouble(w("single"), 1)},
            {"GetString", (ToIntFunction<Row>) r -> r.GetString(w("ident"), b)},
            {"SetString", (ToIntFunction<Row>) r -> r.SetString(w("note"), w("x"))},
            {"GetDate", (ToIntFunction<Row>) r -> r.GetDate(w("label"), new int[9])},
            {"SetDate", (ToIntFunction<Row>) r -> r.SetDate(w("whole"), DATE)},
            {"GetGUID", (ToIntFunction<Row>) r -> r.GetGUID(w("label"), new int[11])},
            {"SetGUID", (ToIntFunction<Row>) r -> r.SetGUID(w("label"), GUID)},
            {"GetXML", (ToIntFunction<Row>) r -> r.GetXML(w("label"), b)},
            {"SetXML", (ToIntFunction<Row>) r -> r.SetXML(w("label"), "<x/>")},
            {"GetBinary", (ToIntFunction<Row>) r -> r.GetBinary(w("label"), new byte[1][])},
            {"SetBinary", (ToIntFunction<Row>) r -> r.SetBinary(w("real"), new byte[] {1})},
        };
        for (Object[] c : wrong) {
            @SuppressWarnings("unchecked")
            ToIntFunction<Row> call = (ToIntFunction<Row>) c[1];
            equal(E_WRONG_FIELD_TYPE, call.applyAsInt(fresh), c[0] + " on another kind");
        }
        for (String field : new String[] {"small", "whole", "single", "real", "label", "note"}) {
            equal(1.0, num(v -> fresh.IsNull(w(field), v), S_OK, "IsNull"), field + " left unwritten");
        }
        dispose(7, fresh);
        dispose(12, table);
        DRIVER.CloseGeodatabase(geodatabase);
        dispose(13, geodatabase);
    }

    static void descriptions() throws Exception {
        Geodatabase geodatabase = open(fixtureGeodatabase("descriptions.gdb"));
        Table table = openTable(geodatabase, "points");
        Envelope envelope = new Envelope();
        equal(S_OK, table.GetExtent(envelope), "GetExtent");
        check(!envelope.IsEmpty(), "the extent of four points");
        envelope.Set(1, 2, 3, 4, 5, 6);
        double[] got = {envelope.XMin(), envelope.XMax(), envelope.YMin(), envelope.YMax(), envelope.ZMin(),
                        envelope.ZMax()};
        check(Arrays.equals(new double[] {1, 2, 3, 4, 5, 6}, got), "Set by member name: " + Arrays.toString(got));
        envelope.SetEmpty();
        check(envelope.IsEmpty(), "SetEmpty");
        dispose(9, envelope);
        equal(0.0, new Envelope().XMax(), "no envelope: 0");

        FieldInfo info = new FieldInfo();
        equal(S_OK, table.GetFieldInformation(info), "GetFieldInformation");
        List<FieldDef> fields = new ArrayList<>();
        equal(S_OK, table.GetFields(fields), "GetFields");
        double count = num(v -> info.GetFieldCount(v), S_OK, "GetFieldCount");
        equal((double) fields.size(), count, "one description per field");
        java.util.Set<Double> nullable = new java.util.HashSet<>();
        for (int i = 0; i < count; i++) {
            final int index = i;
            FieldDef field = fields.get(i);
            double fromInfo = num(v -> info.GetFieldIsNullable(index, v), S_OK, "GetFieldIsNullable");
            equal(fromInfo, num(v -> field.GetIsNullable(v), S_OK, "GetIsNullable"), "both say the same");
            nullable.add(fromInfo);
            StringBuilder name = new StringBuilder();
            equal(S_OK, info.GetFieldName(i, name), "GetFieldName");
            equal(name.toString(), text(field::GetName, "GetName"), "FieldDef and FieldInfo name the field");
            equal(num(v -> info.GetFieldType(index, v), S_OK, "GetFieldType"),
                  num(v -> field.GetType(v), S_OK, "GetType"), "the same type");
            dispose(11, field);
        }
        equal(new java.util.HashSet<>(Arrays.asList(0.0, 1.0)), nullable, "exactly 1.0 or 0.0");
        num(v -> info.GetFieldType((int) count, v), E_INVALID_ARGUMENT, "an index past the fields");
        dispose(10, info);
        dispose(12, table);
        DRIVER.CloseGeodatabase(geodatabase);
        dispose(13, geodatabase);

        SpatialReferences finder = new SpatialReferences();
        SpatialReferenceInfo wgs = new SpatialReferenceInfo();
        check(finder.FindSpatialReferenceBySRID(4326, wgs), "4326 found");
        StringBuilder auth = new StringBuilder();
        wgs.GetAuthName(auth);
        equal("EPSG", auth.toString(), "authority");
        equal(4326, wgs.GetAuthSRID(), "id");
        StringBuilder name = new StringBuilder();
        wgs.GetSRName(name);
        equal("WGS 84", name.toString(), "name");
        StringBuilder wkt = new StringBuilder();
        wgs.GetSRText(wkt);
        check(wkt.toString().startsWith("GEOGCS[\"GCS_WGS_1984\""), "the WKT GDAL writes: " + wkt);
        SpatialReferenceInfo byName = new SpatialReferenceInfo();
        check(finder.FindSpatialReferenceByName(w("WGS 84"), byName), "found by name");
        equal(4326, byName.GetAuthSRID(), "the same id by name");
        SpatialReferenceInfo unknown = new SpatialReferenceInfo();
        check(!finder.FindSpatialReferenceBySRID(999999, unknown), "an unknown id");
        check(unknown.getHandle() != 0, "a record is attached anyway");
        SpatialReferenceInfo noName = new SpatialReferenceInfo();
        check(!finder.FindSpatialReferenceByName(w("no such reference"), noName), "an unknown name");
        for (SpatialReferenceInfo record : new SpatialReferenceInfo[] {unknown, noName, new SpatialReferenceInfo()}) {
            StringBuilder out = new StringBuilder("kept");
            record.GetAuthName(out);
            record.GetSRText(out);
            record.GetSRName(out);
            equal("kept", out.toString(), "no texts");
            equal(0, record.GetAuthSRID(), "no id");
        }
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
            case "rows": rows(); break;
            case "descriptions": descriptions(); break;
            case "shapes": ShapeCases.shapes(); break;
            case "buffers": ShapeCases.buffers(); break;
            default: throw new IllegalArgumentException(args[0]);
        }
        if (failures > 0) {
            System.exit(1);
        }
        System.out.println("passed: " + args[0]);
    }
}
