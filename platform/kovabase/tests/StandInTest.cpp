/*
 * Checks a geodatabase API that answers with status codes, by reading back what it wrote and by
 * comparing its results with GDAL's command-line tools. Tests that touch files work in a temporary
 * directory of their own, where they create a geodatabase through the API or convert the GeoJSON
 * fixture with ogr2ogr. The fixture's four rows, object ids 1 to 4, are the known data behind the
 * expected counts, names and extents. The error records are reached through static calls and not
 * through a handle, so tests that look at them clear them first.
 */
#include "StandInSupport.h"

#include <kovabase/KovabaseAPI.h>

#include <gnrtest/TempDir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

using namespace KovabaseAPI;
using kovabasetest::narrow;
using kovabasetest::run;
using kovabasetest::u16;

namespace {

// Reads the cursor to its end and leaves it used up. Any status but S_OK stops the loop, so a read
// that fails midway shows up as a list that is too short.
std::vector<int32_t> oids(EnumRows& rows) {
    std::vector<int32_t> out;
    Row row;
    while (rows.Next(row) == S_OK) {
        int32_t oid = 0;
        EXPECT_EQ(row.GetOID(oid), S_OK);
        out.push_back(oid);
    }
    return out;
}

} // namespace

TEST(KovabaseStandIn, CreatedTableIsReadByOgrinfoAndConverts) {
    gnrtest::TempDir dir;
    const auto gdb = dir / "made.gdb";
    {
        // The handles live in this inner scope, so they are closed and destroyed before ogrinfo
        // and ogr2ogr open the same directory from other processes.
        Geodatabase geodatabase;
        ASSERT_EQ(CreateGeodatabase(u16(gdb.string()), geodatabase), S_OK);
        Table table;
        ASSERT_EQ(geodatabase.CreateTable(kovabasetest::tableDefinition("kinds", true), u"", table), S_OK);
        for (int i = 0; i < 3; ++i) {
            Row row;
            ASSERT_EQ(table.CreateRowObject(row), S_OK);
            ASSERT_EQ(row.SetInteger(u"whole", i * 10), S_OK);
            ASSERT_EQ(row.SetString(u"label", u"row"), S_OK);
            // The refused call must also leave the row usable: the insert that follows still has
            // to succeed.
            EXPECT_EQ(row.SetString(u"whole", u"x"), E_WRONG_FIELD_TYPE);
            ASSERT_EQ(table.Insert(row), S_OK);
        }
        int32_t count = 0;
        EXPECT_EQ(table.GetRowCount(count), S_OK);
        EXPECT_EQ(count, 3);
        ASSERT_EQ(CloseGeodatabase(geodatabase), S_OK);
    }
    std::string info;
    ASSERT_EQ(run("ogrinfo -ro -so -al '" + gdb.string() + "'", &info), 0) << info;
    EXPECT_NE(info.find("Layer name: kinds"), std::string::npos) << info;
    EXPECT_NE(info.find("Feature Count: 3"), std::string::npos) << info;
    // The blank after "Integer" and "Real" is part of the match: without it, "whole: Integer"
    // would also accept "Integer(Int16)" or "Integer64". The 40 in the label's width is the length
    // given in the table definition.
    for (const char* line :
         {"small: Integer(Int16)", "whole: Integer ", "single: Real(Float32)", "real: Real ", "label: String (40.0)",
          "stamp: DateTime", "data: Binary", "ident: String", "global: String", "note: String"}) {
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    }
    std::string converted;
    // The conversion has to read the rows themselves, while the -so run above prints only a
    // summary of the layer.
    EXPECT_EQ(run("ogr2ogr -f GPKG '" + (dir / "made.gpkg").string() + "' '" + gdb.string() + "'", &converted), 0)
        << converted;
}

TEST(KovabaseStandIn, FixtureGeodatabaseReadsThroughTheStandIn) {
    gnrtest::TempDir dir;
    const auto gdb = dir / "fixture.gdb";
    kovabasetest::makeFixtureGeodatabase(gdb);
    Geodatabase geodatabase;
    ASSERT_EQ(OpenGeodatabase(u16(gdb.string()), geodatabase), S_OK);

    // The list starts with an entry to show that the call appends: one old entry and one child
    // found make two.
    std::vector<WString> children{u"kept"};
    ASSERT_EQ(geodatabase.GetChildDatasets(u"\\city", u"Feature Class", children), S_OK);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], u"kept");
    EXPECT_EQ(children[1], u"\\city\\points");
    std::string definition;
    ASSERT_EQ(geodatabase.GetDatasetDefinition(u"\\city\\points", u"Feature Class", definition), S_OK);
    EXPECT_NE(definition.find("<Name>points</Name>"), std::string::npos);

    Table table;
    ASSERT_EQ(geodatabase.OpenTable(u"\\city\\points", table), S_OK);
    std::vector<FieldDef> fields;
    ASSERT_EQ(table.GetFields(fields), S_OK);
    std::vector<std::pair<std::string, FieldType>> seen;
    for (const FieldDef& field : fields) {
        WString name;
        FieldType type;
        field.GetName(name);
        field.GetType(type);
        seen.emplace_back(narrow(name), type);
    }
    // The order counts too, since whole vectors are compared: the geometry and the object id come
    // before the attribute fields.
    const std::vector<std::pair<std::string, FieldType>> expected{{"SHAPE", fieldTypeGeometry},
                                                                  {"OBJECTID", fieldTypeOID},
                                                                  {"name", fieldTypeString},
                                                                  {"rank", fieldTypeInteger},
                                                                  {"height", fieldTypeDouble}};
    EXPECT_EQ(seen, expected);

    int32_t count = 0;
    ASSERT_EQ(table.GetRowCount(count), S_OK);
    EXPECT_EQ(count, 4);
    Envelope extent;
    ASSERT_EQ(table.GetExtent(extent), S_OK);
    EXPECT_DOUBLE_EQ(extent.xMin, 1.0);
    EXPECT_DOUBLE_EQ(extent.yMin, 1.0);
    EXPECT_DOUBLE_EQ(extent.xMax, 8.0);
    EXPECT_DOUBLE_EQ(extent.yMax, 9.0);

    // The where clause uses SQL syntax. Ranks of at least 3 belong to the rows with object ids 3
    // and 4.
    EnumRows byWhere;
    ASSERT_EQ(table.Search(u"*", u"rank >= 3", true, byWhere), S_OK);
    EXPECT_EQ(oids(byWhere), (std::vector<int32_t>{3, 4}));
    Envelope box;
    // The box spans x from 0.5 to 6.5 and y from 0.5 to 2.5, so it leaves out the upper part of
    // the extent, which runs from (1, 1) to (8, 9). Two of the four rows fall inside.
    box.xMin = 0.5, box.yMin = 0.5, box.xMax = 6.5, box.yMax = 2.5;
    EnumRows byBox;
    ASSERT_EQ(table.Search(u"OBJECTID,name", u"", box, true, byBox), S_OK);
    Row row;
    std::vector<std::string> names;
    while (byBox.Next(row) == S_OK) {
        WString name;
        ASSERT_EQ(row.GetString(u"name", name), S_OK);
        names.push_back(narrow(name));
        bool isNull = false;
        // Asking for a field outside the subset is no error: the call gives S_OK and calls the
        // field null, although the fixture has ranks.
        ASSERT_EQ(row.IsNull(u"rank", isNull), S_OK);
        EXPECT_TRUE(isNull) << "a field left out of the subset is not read";
    }
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "gamma"}));
    // The table's own count is not narrowed by a live cursor's filters.
    ASSERT_EQ(table.GetRowCount(count), S_OK);
    EXPECT_EQ(count, 4);

    EnumRows bad;
    // The unknown field is reported by Search itself and does not wait for the first Next.
    EXPECT_EQ(table.Search(u"*", u"no_such_field = 1", true, bad), E_INVALID_ARGUMENT);
    EnumRows sql;
    // The statement names the table without its feature dataset. One row matches, so the second
    // Next has to report the end.
    ASSERT_EQ(geodatabase.ExecuteSQL(u"SELECT name FROM points WHERE rank = 2", true, sql), S_OK);
    ASSERT_EQ(sql.Next(row), S_OK);
    WString name;
    ASSERT_EQ(row.GetString(u"name", name), S_OK);
    EXPECT_EQ(name, u"beta");
    // The end of the rows has a status of its own, which lets a caller tell it from a failure.
    EXPECT_EQ(sql.Next(row), E_END_OF_ROWS);
}

TEST(KovabaseStandIn, InterleavedCursorsKeepTheirOwnPlace) {
    gnrtest::TempDir dir;
    const auto gdb = dir / "fixture.gdb";
    kovabasetest::makeFixtureGeodatabase(gdb);
    Geodatabase geodatabase;
    ASSERT_EQ(OpenGeodatabase(u16(gdb.string()), geodatabase), S_OK);
    Table table;
    // The bare name opens the same table that the other fixture tests reach as \city\points.
    ASSERT_EQ(geodatabase.OpenTable(u"points", table), S_OK);
    EnumRows all, some;
    ASSERT_EQ(table.Search(u"*", u"", true, all), S_OK);
    ASSERT_EQ(table.Search(u"*", u"rank > 2", true, some), S_OK);
    Row row;
    int32_t oid = 0;
    std::vector<int32_t> a, b;
    // The cursors take turns on one table and share one Row. The first pass reads ids 1 and 3, the
    // second 2 and 4; after that the filtered cursor is at its end while the other goes on to 3
    // and 4. With a shared position, each would skip rows the other had read. The later calls on
    // the finished cursor also show that it does not start again, since that would add ids to b.
    for (int i = 0; i < 4; ++i) {
        if (all.Next(row) == S_OK && row.GetOID(oid) == S_OK) {
            a.push_back(oid);
        }
        if (some.Next(row) == S_OK && row.GetOID(oid) == S_OK) {
            b.push_back(oid);
        }
    }
    EXPECT_EQ(a, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(b, (std::vector<int32_t>{3, 4}));
}

TEST(KovabaseStandIn, ErrorsAndStatuses) {
    gnrtest::TempDir dir;
    Geodatabase geodatabase;
    EXPECT_EQ(OpenGeodatabase(u16((dir / "missing.gdb").string()), geodatabase), E_NOT_FOUND);
    Table table;
    // The failed open leaves the geodatabase handle invalid, and the failed OpenTable does the
    // same for the table handle, so each later call reports the handle and not its argument.
    EXPECT_EQ(geodatabase.OpenTable(u"x", table), E_INVALID_HANDLE);
    int32_t count = 0;
    EXPECT_EQ(table.GetRowCount(count), E_INVALID_HANDLE);

    WString text;
    for (const int status : {S_OK, E_END_OF_ROWS, E_INVALID_ARGUMENT, E_INVALID_HANDLE, E_NOT_FOUND, E_NOT_SUPPORTED,
                             E_WRONG_FIELD_TYPE, E_OUT_OF_MEMORY, E_GDAL_FAILURE}) {
        // Emptied on each pass, so that text from the previous status cannot satisfy the check for
        // a description.
        text.clear();
        EXPECT_EQ(ErrorInfo::GetErrorDescription(status, text), S_OK) << status;
        EXPECT_FALSE(text.empty()) << status;
    }
    // 12345 is none of the statuses above. The call then answers 1 where a known status gives
    // S_OK.
    EXPECT_EQ(ErrorInfo::GetErrorDescription(12345, text), 1);

    // GDAL's messages are kept until cleared.
    ErrorInfo::ClearErrors();
    // The fixture is made by ogr2ogr in a process of its own, so any messages it prints are not
    // among the records counted below.
    const auto gdb = dir / "fixture.gdb";
    kovabasetest::makeFixtureGeodatabase(gdb);
    ASSERT_EQ(OpenGeodatabase(u16(gdb.string()), geodatabase), S_OK);
    EnumRows rows;
    // The statement is well formed but names a table that does not exist, so GDAL is what fails
    // and leaves a message. The records were cleared before, so the count below cannot come from
    // the failed opens at the top.
    EXPECT_EQ(geodatabase.ExecuteSQL(u"SELECT * FROM nowhere", false, rows), E_GDAL_FAILURE);
    ErrorInfo::GetErrorRecordCount(count);
    EXPECT_GT(count, 0);
    EXPECT_EQ(ErrorInfo::ClearErrors(), S_OK);
    ErrorInfo::GetErrorRecordCount(count);
    EXPECT_EQ(count, 0);
}

TEST(KovabaseStandIn, DefinitionsOutsideTheSubsetAreRefused) {
    gnrtest::TempDir dir;
    Geodatabase geodatabase;
    ASSERT_EQ(CreateGeodatabase(u16((dir / "refuse.gdb").string()), geodatabase), S_OK);
    Table table;
    // In order: no text, a definition without a name, a root element of another kind, text that is
    // not XML, a name supplied by an entity declared in a DOCTYPE, and a field type that does not
    // exist. Expanding the entity would give the valid name "t", so that case shows that such a
    // document is refused and not expanded.
    for (const char* xml :
         {"", "<DETableInfo/>", "<Other><Name>t</Name></Other>", "not xml",
          "<!DOCTYPE x [<!ENTITY e \"t\">]><DETableInfo><Name>&e;</Name></DETableInfo>",
          "<DETableInfo><Name>t</Name><GPFieldInfoExs><GPFieldInfoEx><Name>f</Name>"
          "<FieldType>esriFieldTypeNothing</FieldType></GPFieldInfoEx></GPFieldInfoExs></DETableInfo>"}) {
        EXPECT_EQ(geodatabase.CreateTable(xml, u"", table), E_INVALID_ARGUMENT) << xml;
    }
    // This definition is a valid one, so the refusal comes from the parent path: the new
    // geodatabase has no feature dataset of that name.
    EXPECT_EQ(geodatabase.CreateTable(kovabasetest::tableDefinition("t", false), u"\\nodataset\\deeper", table),
              E_INVALID_ARGUMENT);
}

TEST(KovabaseStandIn, FeatureDatasetIsMadeWithItsFirstTable) {
    gnrtest::TempDir dir;
    const auto gdb = dir / "fd.gdb";
    Geodatabase geodatabase;
    ASSERT_EQ(CreateGeodatabase(u16(gdb.string()), geodatabase), S_OK);
    // The dataset can be declared while it has no tables; the table created next names it as its
    // parent.
    ASSERT_EQ(geodatabase.CreateFeatureDataset("<DEFeatureDataset><Name>city</Name></DEFeatureDataset>"), S_OK);
    Table table;
    ASSERT_EQ(geodatabase.CreateTable(kovabasetest::tableDefinition("blocks", true), u"\\city", table), S_OK);
    std::vector<WString> children;
    // An empty type does not filter by kind, so the feature class is listed without naming what it
    // is.
    ASSERT_EQ(geodatabase.GetChildDatasets(u"\\city", u"", children), S_OK);
    EXPECT_EQ(children, std::vector<WString>{u"\\city\\blocks"});

    // As with the child datasets, the call appends, so "first" has to stay in front.
    std::vector<std::string> indexes{"first"};
    ASSERT_EQ(table.AddIndex("<Index><Name>by_whole</Name><Fields><FieldArray><Field><Name>whole</Name></Field>"
                             "</FieldArray></Fields></Index>"),
              S_OK);
    ASSERT_EQ(table.GetIndexes(indexes), S_OK);
    // At least one index is asked for beyond the entry put in beforehand, not an exact number: the
    // table may have others besides by_whole. The loop below therefore looks for the name anywhere
    // in the list.
    ASSERT_GE(indexes.size(), 2u);
    EXPECT_EQ(indexes[0], "first");
    bool named = false;
    for (const std::string& index : indexes) {
        named = named || index.find("by_whole") != std::string::npos;
    }
    EXPECT_TRUE(named);
    // This definition has a name with a blank and a semicolon in it and lists no fields. It has to
    // be refused as an argument, before any SQL fails on it.
    EXPECT_EQ(table.AddIndex("<Index><Name>x; DROP</Name></Index>"), E_INVALID_ARGUMENT);

    bool editable = false;
    ASSERT_EQ(table.IsEditable(editable), S_OK);
    EXPECT_TRUE(editable);
    // Locks are counted and not just switched on: the second call succeeds too, and two calls give
    // a count of 2.
    EXPECT_EQ(table.SetWriteLock(), S_OK);
    EXPECT_EQ(table.SetWriteLock(), S_OK);
    EXPECT_EQ(table.writeLockCount(), 2);
    EXPECT_EQ(table.FreeWriteLock(), S_OK);
    EXPECT_EQ(table.LoadOnlyMode(true), S_OK);
    EXPECT_TRUE(table.loadOnly());

    std::string definition;
    ASSERT_EQ(table.GetDefinition(definition), S_OK);
    EXPECT_NE(definition.find("<Name>blocks</Name>"), std::string::npos);
    std::string documentation;
    EXPECT_EQ(table.GetDocumentation(documentation), S_OK);

    // A field can be added from XML or from a FieldDef; both ways are used here on a table that
    // already exists.
    ASSERT_EQ(table.AddField("<GPFieldInfoEx><Name>extra</Name><FieldType>esriFieldTypeInteger</FieldType>"
                             "</GPFieldInfoEx>"),
              S_OK);
    FieldDef def;
    def.SetName(u"more");
    def.SetType(fieldTypeDouble);
    ASSERT_EQ(table.AddField(def), S_OK);
    ASSERT_EQ(table.DeleteField(u"extra"), S_OK);
    // The second delete shows that the first one took effect, and that a missing field has its own
    // status.
    EXPECT_EQ(table.DeleteField(u"extra"), E_NOT_FOUND);

    // The new name is a bare name and replaces only the last part of the path: \city\blocks
    // becomes \city\parcels, still inside the dataset.
    ASSERT_EQ(geodatabase.Rename(u"\\city\\blocks", u"Feature Class", u"parcels"), S_OK);
    WString query;
    ASSERT_EQ(geodatabase.GetQueryName(u"\\city\\parcels", query), S_OK);
    // The query name is the name to use in SQL, without the dataset in front.
    EXPECT_EQ(query, u"parcels");
    ASSERT_EQ(geodatabase.Delete(u"\\city\\parcels", u"Feature Class"), S_OK);
    int32_t count = 0;
    // The Table object was opened before the rename and the delete, and it is still in scope. It
    // has to answer with a status and not reach for a layer that is gone.
    EXPECT_EQ(table.GetRowCount(count), E_INVALID_HANDLE) << "a deleted table's layer is forgotten";
}

TEST(KovabaseStandIn, Domains) {
    gnrtest::TempDir dir;
    Geodatabase geodatabase;
    ASSERT_EQ(CreateGeodatabase(u16((dir / "domains.gdb").string()), geodatabase), S_OK);
    std::vector<WString> names{u"before"};
    ASSERT_EQ(geodatabase.GetDomains(names), S_OK);
    // A new geodatabase has no domains. The call still succeeds and leaves the caller's entry
    // alone.
    EXPECT_EQ(names, std::vector<WString>{u"before"});
    ASSERT_EQ(geodatabase.CreateDomain(
                  "<GPCodedValueDomain2><DomainName>kinds</DomainName><FieldType>esriFieldTypeInteger</FieldType>"
                  "<CodedValues><CodedValue><Name>one</Name><Code>1</Code></CodedValue></CodedValues>"
                  "</GPCodedValueDomain2>"),
              S_OK);
    ASSERT_EQ(geodatabase.CreateDomain(
                  "<GPRangeDomain2><DomainName>heights</DomainName><FieldType>esriFieldTypeDouble</FieldType>"
                  "<MinValue>0</MinValue><MaxValue>100.5</MaxValue></GPRangeDomain2>"),
              S_OK);
    // The same vector is passed again, so the count is the old entry plus the two new domains: 1 +
    // 2 = 3.
    ASSERT_EQ(geodatabase.GetDomains(names), S_OK);
    ASSERT_EQ(names.size(), 3u);
    std::string definition;
    ASSERT_EQ(geodatabase.GetDomainDefinition(u"kinds", definition), S_OK);
    EXPECT_NE(definition.find("kinds"), std::string::npos);
    EXPECT_EQ(geodatabase.DeleteDomain(u"kinds"), S_OK);
    // Deleting the same domain twice tells a real removal from a call that accepts any name.
    EXPECT_EQ(geodatabase.DeleteDomain(u"kinds"), E_NOT_FOUND);
}

TEST(KovabaseStandIn, DeleteRemovesOnlyRealGeodatabases) {
    gnrtest::TempDir dir;
    const auto gdb = dir / "real.gdb";
    kovabasetest::makeFixtureGeodatabase(gdb);
    std::filesystem::create_directory(dir / "plain");
    // The link points at a real geodatabase, so checking only the target's content would let it
    // through.
    std::filesystem::create_directory_symlink(gdb, dir / "link.gdb");
    EXPECT_EQ(DeleteGeodatabase(u16((dir / "plain").string())), E_NOT_FOUND);
    EXPECT_TRUE(std::filesystem::exists(dir / "plain"));
    std::filesystem::create_directory(dir / "sub");
    // Counts the directory entries inside the real geodatabase, so a delete that went through the
    // link and removed just some of the files would be noticed.
    auto files = [&] {
        return std::distance(std::filesystem::directory_iterator(gdb), std::filesystem::directory_iterator());
    };
    const auto before = files();
    // With an empty directory the later comparisons would prove nothing.
    ASSERT_GT(before, 1);
    const std::string link = (dir / "link.gdb").string();
    // A trailing "/" or "/." makes the system follow the link, so a test of the path as written
    // would see a directory and no link. The last spelling also passes through a real folder and
    // back by "..". Each one must be refused with both the link and its target left in place.
    for (const std::string& spelling :
         {link, link + "/", link + "//", link + "/.", link + "/./", (dir / "sub" / ".." / "link.gdb").string() + "/"}) {
        EXPECT_EQ(DeleteGeodatabase(u16(spelling)), E_INVALID_ARGUMENT) << spelling;
        EXPECT_EQ(files(), before) << spelling;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.gdb")) << spelling;
    }
    // ".." after a link would leave through the link's target.
    EXPECT_EQ(DeleteGeodatabase(u16(link + "/../real.gdb")), E_INVALID_ARGUMENT);
    EXPECT_EQ(files(), before);
    // The same geodatabase is deleted under its plain path, so the refusals above were about the
    // spelling and not about its content.
    EXPECT_EQ(DeleteGeodatabase(u16(gdb.string())), S_OK);
    EXPECT_FALSE(std::filesystem::exists(gdb));
}

TEST(KovabaseStandIn, CreateRefusesALinkWhateverItsSpelling) {
    gnrtest::TempDir dir;
    // The link's target does not exist. Creating through the link would make elsewhere.gdb, at a
    // place the caller did not name, and the loop checks that it never appears.
    std::filesystem::create_directory_symlink(dir / "elsewhere.gdb", dir / "dangling.gdb");
    const std::string link = (dir / "dangling.gdb").string();
    for (const std::string& spelling : {link, link + "/", link + "/."}) {
        Geodatabase geodatabase;
        EXPECT_EQ(CreateGeodatabase(u16(spelling), geodatabase), E_INVALID_ARGUMENT) << spelling;
        EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.gdb")) << spelling;
    }
    Geodatabase geodatabase;
    // A trailing slash alone is accepted when the name is not a link, so the refusals above are
    // due to the link.
    ASSERT_EQ(CreateGeodatabase(u16((dir / "made.gdb").string() + "/"), geodatabase), S_OK);
    EXPECT_EQ(CloseGeodatabase(geodatabase), S_OK);
    std::string info;
    EXPECT_EQ(run("ogrinfo -ro -so '" + (dir / "made.gdb").string() + "'", &info), 0) << info;
}

TEST(KovabaseStandIn, SpatialReferencesFromTheProjDatabase) {
    struct Case {
        const char16_t* name;
        int32_t srid;
        bool found;
    };
    // The last two cases, an unknown name and an empty one, must give false and an srid of 0.
    const Case cases[] = {
        {u"WGS 84", 4326, true},
        {u"NAD83 / UTM zone 10N", 26910, true},
        {u"WGS 84 / Pseudo-Mercator", 3857, true},
        {u"no such reference", 0, false},
        {u"", 0, false},
    };
    for (const Case& c : cases) {
        SpatialReferenceInfo byName;
        EXPECT_EQ(SpatialReferences::FindSpatialReferenceByName(c.name, byName), c.found) << narrow(c.name);
        EXPECT_EQ(byName.authSRID, c.srid) << narrow(c.name);
        if (!c.found) {
            // A failed lookup leaves the texts empty as well, so a caller cannot pick up half a
            // result.
            EXPECT_TRUE(byName.authName.empty() && byName.srText.empty() && byName.srName.empty());
            continue;
        }
        // The lookup by number has to lead back to the same name and text that the lookup by name
        // gave.
        SpatialReferenceInfo byId;
        ASSERT_TRUE(SpatialReferences::FindSpatialReferenceBySRID(c.srid, byId));
        EXPECT_EQ(byId.authName, u"EPSG");
        EXPECT_EQ(byId.srName, c.name);
        EXPECT_EQ(byId.srText, byName.srText);
    }
    // Zero, a negative number and an EPSG number that is not assigned are all plain misses.
    for (const int32_t unknown : {0, -4326, 999999}) {
        SpatialReferenceInfo info;
        EXPECT_FALSE(SpatialReferences::FindSpatialReferenceBySRID(unknown, info)) << unknown;
        EXPECT_EQ(info.authSRID, 0);
    }
}

TEST(KovabaseStandIn, SpatialReferenceTextIsTheOneGdalStores) {
    gnrtest::TempDir dir;
    const auto gdb = dir / "srs.gdb";
    kovabasetest::makeFixtureGeodatabase(gdb);
    std::string info;
    ASSERT_EQ(run("ogrinfo -ro -so -al -wkt_format WKT1_ESRI '" + gdb.string() + "'", &info), 0);
    const size_t begin = info.find("Layer SRS WKT:\n");
    // The search starts at the WKT heading, so an earlier match cannot be taken for the end. If
    // the heading is missing, this search finds nothing either, and the assertions stop the test
    // before substr is reached.
    const size_t end = info.find("\nData axis", begin);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // ogrinfo prints the WKT over several indented lines, so the layout is removed before
    // comparing. Blanks inside names go as well, but on both sides alike.
    const auto squeezed = [](std::string text) {
        text.erase(std::remove_if(text.begin(), text.end(),
                                  [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                   text.end());
        return text;
    };
    SpatialReferenceInfo wgs;
    ASSERT_TRUE(SpatialReferences::FindSpatialReferenceBySRID(4326, wgs));
    // The heading "Layer SRS WKT:" with its line break is 15 characters long. The text between
    // begin + 15 and end is the WKT alone.
    EXPECT_EQ(squeezed(narrow(wgs.srText)), squeezed(info.substr(begin + 15, end - begin - 15)));
}

namespace {

// The table file of "points": the catalogue's own tables come first, so it has the highest number.
std::filesystem::path pointsTableFile(const std::filesystem::path& gdb, const char* extension) {
    std::filesystem::path last;
    for (const auto& entry : std::filesystem::directory_iterator(gdb)) {
        // Directory entries come in no fixed order, so the greatest path is kept. Paths compare as
        // text, which agrees with the numbers because these file names pad them to one width.
        if (entry.path().extension() == ".gdbtable" && entry.path() > last) {
            last = entry.path();
        }
    }
    // The table and its index share a stem and differ in the extension. With no table found, the
    // result names no file in the geodatabase, and the caller's check that it exists fails.
    return last.replace_extension(extension);
}

void cutTo(const std::filesystem::path& file, std::uintmax_t size) {
    // resize_file would also lengthen a file that is shorter than the size, so the size must not
    // exceed the present one.
    std::filesystem::resize_file(file, size);
}

} // namespace

TEST(KovabaseStandIn, DamagedTableFailsWithGdalsMessage) {
    struct Case {
        const char* name;
        const char* extension;
        // A plain function pointer: the lambdas in the table can have no captures and get all they
        // need from the path.
        void (*damage)(const std::filesystem::path&);
    };
    const Case cases[] = {
        {"table cut to half", ".gdbtable",
         [](const std::filesystem::path& f) { cutTo(f, std::filesystem::file_size(f) / 2); }},
        {"table cut to 40 bytes", ".gdbtable", [](const std::filesystem::path& f) { cutTo(f, 40); }},
        {"table emptied", ".gdbtable", [](const std::filesystem::path& f) { cutTo(f, 0); }},
        {"table of random bytes", ".gdbtable",
         [](const std::filesystem::path& f) {
             const auto size = std::filesystem::file_size(f);
             std::string bytes(size, '\0');
             // The fixed seed gives the same bytes on every run, so a failure can be repeated. The
             // unsigned arithmetic wraps at 32 bits by definition. From 199 the first state is
             // 556214004, whose bits 16 to 23 give the byte 39.
             unsigned state = 199;
             for (char& byte : bytes) {
                 state = state * 1103515245u + 12345u;
                 byte = static_cast<char>(state >> 16);
             }
             FILE* out = std::fopen(f.c_str(), "wb");
             // A failed assertion leaves only this lambda, and the test goes on with the undamaged
             // file.
             ASSERT_NE(out, nullptr);
             std::fwrite(bytes.data(), 1, bytes.size(), out);
             std::fclose(out);
         }},
        {"index cut to half", ".gdbtablx",
         [](const std::filesystem::path& f) { cutTo(f, std::filesystem::file_size(f) / 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory and a new fixture for each case, so damage never adds up.
        gnrtest::TempDir dir;
        const auto gdb = dir / "damaged.gdb";
        kovabasetest::makeFixtureGeodatabase(gdb);
        const auto file = pointsTableFile(gdb, c.extension);
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        c.damage(file);
        std::string info;
        // A control with GDAL's own tool: without -so it reads the rows too. run() also captures
        // standard error, so an "ERROR" line counts even when the exit status is 0.
        const int ogrinfo = run("ogrinfo -ro -al '" + gdb.string() + "'", &info);
        EXPECT_TRUE(ogrinfo != 0 || info.find("ERROR") != std::string::npos) << "ogrinfo read it:\n" << info;

        // Clears what the previous case left, so the description below can only carry a message
        // from this one.
        ASSERT_EQ(ErrorInfo::ClearErrors(), S_OK);
        Geodatabase geodatabase;
        // Only the files of one table are damaged, so the geodatabase itself still opens and the
        // failure has to appear when that table is opened.
        ASSERT_EQ(OpenGeodatabase(u16(gdb.string()), geodatabase), S_OK);
        Table table;
        EXPECT_EQ(geodatabase.OpenTable(u"\\city\\points", table), E_GDAL_FAILURE);
        WString description;
        ASSERT_EQ(ErrorInfo::GetErrorDescription(E_GDAL_FAILURE, description), S_OK);
        const std::string text = narrow(description);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(text.rfind("The file geodatabase could not complete the operation. (", 0), 0u) << text;
        // The comparison text has empty parentheses. Anything longer has a message between them,
        // so the failure is explained and not just named.
        EXPECT_GT(text.size(), std::string("The file geodatabase could not complete the operation. ()").size()) << text;
        EXPECT_EQ(CloseGeodatabase(geodatabase), S_OK);
    }
}
