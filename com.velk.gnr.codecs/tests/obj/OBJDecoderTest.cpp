// The OBJ decoder on small texts: statements, faces, numbers, groups, and the lookup of the
// material library over a scripted resolve map.
#include "obj/OBJDecodeSupport.h"

#include "gnrtest/TempDir.h"
#include "gnrx/URIUtils.h"

#include <optional>

namespace {

using namespace objdecodetest;

// Counts expected of one mesh; vertices counts positions, each of which takes three doubles in the
// coordinate array.
struct MeshExpect {
    std::wstring name;
    std::size_t faces;
    std::size_t vertices;
};

// One decode and what must come of it. The fields after error are looked at only when error is
// empty, and a row that succeeds has to list at least one mesh, because the test then reads the
// first one.
struct StatementRow {
    const char* what;
    std::string text;
    std::string error; // exact; ending in "*": a prefix; empty: the decode succeeds
    std::vector<MeshExpect> meshes = {};
    // Compared as a whole, so a row that leaves it empty asserts that the decode gives no warning
    // at all.
    std::wstring warnings = L"";
    // Left empty, the positions are not checked; the other expectations of the row still are.
    std::vector<double> firstFace = {}; // corner positions of the first mesh's first face
    // Checked on every row that succeeds: the default 0 asserts that the first face has no texture
    // coordinates.
    std::size_t firstFaceUVs = 0;       // its texture-coordinate indices
};

// Ends in a line feed so that statements can be appended. OBJ indices start at 1, so after these
// three positions 4 is the first index out of range.
const std::string TRIANGLE = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
// With four positions the relative indices -3 -2 -1 mean 2, 3 and 4, that is (1,0,0), (1,1,0) and
// (0,1,0).
const std::string QUAD = TRIANGLE + "v 0 1 0\n";
const std::string UVS = "vt 0 0\nvt 1 0\nvt 1 1\n";
const std::string NORMALS = "vn 0 0 1\n";
// Expected once per decode, however many indices are dropped: the row with the UV indices 5, 6 and
// 7 gets this one line.
const std::wstring UV_DROPPED = L"OBJ Decoder: dropped at least one invalid UV index.\n";
const std::wstring NORMAL_DROPPED = L"OBJ Decoder: dropped at least one invalid vertex normal index.\n";
const std::wstring EMPTY_GROUP = L"OBJ Reader: missing or empty argument to obj group tag, tag is ignored.\n";

// The table is built on the first call and lives until the program ends, so the reference returned
// stays valid.
const std::vector<StatementRow>& statementRows() {
    // The index errors fit count + 1 + index for values below 1: with three positions, 0 is
    // reported as 4 and -4 as 0. If every UV index of a face is dropped, the face simply has none;
    // if one of three is dropped, the counts disagree and the mesh is refused. A continuation
    // joins lines without adding a blank, so "2\" and "3" become 23 and the vertex has two
    // numbers. A "g" without a name leaves the current group in force, so group a receives the
    // second face as well.
    static const std::vector<StatementRow> rows = {
        {"no group: one unnamed mesh", TRIANGLE + "f 1 2 3\n", "", {{L"", 1, 3}}, L"", {0, 0, 0, 1, 0, 0, 1, 1, 0}},
        {"two groups", QUAD + "g a\nf 1 2 3\ng b\nf 1 3 4\nf 1 2 4\n", "", {{L"a", 1, 3}, {L"b", 2, 4}}, L""},
        {"group name characters", TRIANGLE + "g Wall #3\nf 1 2 3\n", "", {{L"Wall__3", 1, 3}}, L""},
        {"a vertex shared by two groups, once within one",
         QUAD + "g a\nf 1 2 3\nf 1 3 4\ng b\nf 4 1 2\n",
         "",
         {{L"a", 2, 4}, {L"b", 1, 3}},
         L""},
        {"three slashes", QUAD + UVS + NORMALS + "f 1/1/1/1 2/2/1 3/3/1\n", "OBJ Decoder: syntax error in face list"},
        {"trailing slash", TRIANGLE + UVS + NORMALS + "f 1/1/1/ 2/2/1/ 3/3/1/\n", "", {{L"", 1, 3}}, L"", {}, 3},
        {"v//n", TRIANGLE + NORMALS + "f 1//1 2//1 3//1\n", "", {{L"", 1, 3}}, L""},
        {"comment after a face", TRIANGLE + "f 1 2 3 # f 9 9 9\n", "", {{L"", 1, 3}}, L""},
        {"index 0", TRIANGLE + "f 0 1 2\n", "OBJ Decoder: detected invalid vertex index 4 in face statement: 0 1 2"},
        {"index past the positions", TRIANGLE + "f 1 2 4\n",
         "OBJ Decoder: detected invalid vertex index 4 in face statement: 1 2 4"},
        {"relative indices", QUAD + "f -3 -2 -1\n", "", {{L"", 1, 3}}, L"", {1, 0, 0, 1, 1, 0, 0, 1, 0}},
        {"relative index before the first position", TRIANGLE + "f -4 1 2\n",
         "OBJ Decoder: detected invalid vertex index 0 in face statement: -4 1 2"},
        {"index beyond 32 bits", TRIANGLE + "f 1 2 99999999999\n", "OBJ Decoder:: detected invalid index 99999999999"},
        {"index without a number", TRIANGLE + "f 1 2 --3\n", "OBJ Decoder:: detected invalid index --3"},
        {"all UV indices out of range", TRIANGLE + UVS + "f 1/5 2/6 3/7\n", "", {{L"", 1, 3}}, UV_DROPPED, {}, 0},
        {"one UV index out of range", TRIANGLE + UVS + "f 1/1 2/2 3/7\n", "GNRX mesh violation*"},
        {"normal index out of range", TRIANGLE + NORMALS + "f 1//2 2//3 3//4\n", "", {{L"", 1, 3}}, NORMAL_DROPPED},
        {"two numbers", "v 1 2\n", "illegal format"},
        {"empty vertex", "v\n" + TRIANGLE, "illegal format"},
        {"two texture numbers are enough, one is not", TRIANGLE + "vt 0.5\n", "illegal format"},
        {"six numbers read three",
         "v 7 8 9 0.5 0.5 0.5\nv 1 0 0\nv 1 1 0\nf 1 2 3\n",
         "",
         {{L"", 1, 3}},
         L"",
         {7, 8, 9, 1, 0, 0, 1, 1, 0}},
        {"leading plus", "v +1 0 0\n", errcText(std::errc::invalid_argument)},
        {"out of range", "v 1e999 0 0\n", errcText(std::errc::result_out_of_range)},
        {"backslash continuation",
         "v 1 2 \\\n3\nv 1 0 0\nv 1 1 0\nf 1 2 3\n",
         "",
         {{L"", 1, 3}},
         L"",
         {1, 2, 3, 1, 0, 0, 1, 1, 0}},
        {"continuation without blank joins the numbers", "v 1 2\\\n3\n", "illegal format"},
        {"continued face", TRIANGLE + "f 1 2 \\\n 3\n", "", {{L"", 1, 3}}, L""},
        {"CR LF lines",
         "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\ng a\r\nf 1 2 3\r\n",
         "",
         {{L"a", 1, 3}},
         L"",
         {0, 0, 0, 1, 0, 0, 1, 1, 0}},
        {"group without argument", QUAD + "g a\nf 1 2 3\ng \nf 1 3 4\n", "", {{L"a", 2, 4}}, EMPTY_GROUP},
        {"group at the end of the file", TRIANGLE + "f 1 2 3\ng", "", {{L"", 1, 3}}, EMPTY_GROUP},
        {"o and s statements", TRIANGLE + "o Box\ns off\ns 1\nf 1 2 3\n", "", {{L"", 1, 3}}, L""},
        {"o f and o v are names", TRIANGLE + "o f\no v\nf 1 2 3\n", "", {{L"", 1, 3}}, L""},
        {"unknown statements skip their line", TRIANGLE + "l 1 2\nvp 0.5 f\nf 1 2 3\n", "", {{L"", 1, 3}}, L""},
        {"faceless trailing group", TRIANGLE + "g a\nf 1 2 3\ng b\n", "", {{L"a", 1, 3}}, L""},
        {"faceless group between groups",
         QUAD + "g a\nf 1 2 3\ng b\ng c\nf 1 3 4\n",
         "",
         {{L"a", 1, 3}, {L"c", 1, 3}},
         L""},
        {"no face at all", TRIANGLE + "g a\n", "GNRX mesh violation*"},
        {"empty file", "", "GNRX mesh violation*"},
        {"statement at the end without line feed", TRIANGLE + "f 1 2 3", "", {{L"", 1, 3}}, L""},
    };
    return rows;
}

// Compares an error text exactly, or only up to a trailing '*'. "GNRX mesh violation*" compares
// the first 19 characters; a shorter actual text is a plain mismatch, as substr cuts at the end of
// the string.
void expectError(const std::string& actual, const std::string& expected) {
    // The test for empty comes first because back() must not be called on an empty string.
    if (!expected.empty() && expected.back() == '*')
        EXPECT_EQ(actual.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1));
    else
        EXPECT_EQ(actual, expected);
}

TEST(OBJDecoder, StatementsTable) {
    objtest::World& world = objtest::World::get();
    // GTEST_FAIL returns from the test, so no row is decoded unless the world is running.
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    for (const StatementRow& row : statementRows()) {
        // Adds the row's description to each failure reported in this pass of the loop.
        SCOPED_TRACE(row.what);
        const Outcome outcome = decodeText<OBJDecoder>(row.text);
        // A failing decode must give the error and no results, so that no partly built geometry
        // comes out beside it.
        if (!row.error.empty()) {
            expectError(outcome.error, row.error);
            EXPECT_TRUE(outcome.results.empty());
            continue;
        }
        // An ASSERT leaves the whole test, not just this row: the rows after it are not run then.
        ASSERT_EQ(outcome.error, "");
        const auto geometry = geometryOf(outcome);
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(outcome.warnings, row.warnings);
        EXPECT_EQ(geometry->getURI()->getText(), gnrx::URI::create(L"model.obj")->getText());
        const auto& meshes = geometry->getMeshes();
        // Has to be an ASSERT, since the loop below uses the index of an actual mesh to read the
        // expected ones.
        ASSERT_EQ(meshes.size(), row.meshes.size());
        for (std::size_t m = 0; m < meshes.size(); ++m) {
            EXPECT_EQ(meshes[m]->getName(), row.meshes[m].name);
            EXPECT_EQ(meshes[m]->getFaceCount(), row.meshes[m].faces);
            // The coordinates are one flat array: a mesh with 4 vertices has 12 entries. A vertex
            // used by two groups counts in both meshes, but once within each.
            EXPECT_EQ(meshes[m]->getVertexCoords().size(), 3 * row.meshes[m].vertices);
        }
        const gnrx::Mesh& first = *meshes.front();
        EXPECT_EQ(first.getFaceUVCount(0, 0), row.firstFaceUVs);
        if (!row.firstFace.empty()) {
            // The corners are compared by position, not by index, so the row does not depend on
            // how the mesh numbers its vertices. Index 2 stands for the entries 6, 7 and 8 of the
            // flat array.
            std::vector<double> corners;
            const std::uint32_t* indices = first.getFaceVertexIndices(0);
            for (std::uint32_t k = 0; k < first.getFaceVertexCount(0); ++k)
                for (int c = 0; c < 3; ++c)
                    corners.push_back(first.getVertexCoords()[3 * indices[k] + c]);
            EXPECT_EQ(corners, row.firstFace);
        }
    }
}

TEST(OBJDecoder, KeywordTable) {
    const OBJDecoder decoder;
    std::vector<std::string> keys;
    for (const auto& [keyword, kind] : decoder.keywords())
        keys.push_back(keyword);
    // The comparison includes the order of iteration, so the keywords have to come out sorted; a
    // new keyword must be entered here at its place.
    EXPECT_EQ(keys, (std::vector<std::string>{"f", "fo", "g", "mtllib", "o", "s", "usemtl", "v", "vn", "vt"}));
    EXPECT_EQ(decoder.getContentType(), gnr::CT_GEOMETRY);
    EXPECT_EQ(decoder.getExtensionType(), gnrx::Extension::ET_DECODER);
}

// The folder "models/" of a scripted resolve map with the libraries of one test.
class LibraryLookup : public ::testing::Test {
protected:
    // After a fatal failure in SetUp, GoogleTest does not run the test body, so the tests need no
    // check of their own.
    void SetUp() override {
        objtest::World& world = objtest::World::get();
        if (!world.running())
            GTEST_FAIL() << world.whyNotRunning();
    }
    // Each library (key below models/, text) is written to a file and entered in the map.
    void libraries(const std::vector<std::pair<std::wstring, std::string>>& files) {
        std::vector<std::pair<std::wstring, fs::path>> entries;
        int n = 0;
        for (const auto& [key, text] : files) {
            // The files are numbered instead of being named after their keys, so blanks and
            // accented letters in a key never reach the file system. Even "readme.txt" is stored
            // with the ending .mtl; only its key tells it from a library.
            const fs::path path = mDir / ("lib" + std::to_string(n++) + ".mtl");
            writeText(path, text);
            entries.emplace_back(L"models/" + key, path);
        }
        // The OBJ gets an entry in the same folder as its libraries. Its file stays empty, as the
        // statements to decode are handed over by the test.
        entries.emplace_back(L"models/house.obj", mDir / "house.obj");
        writeText(mDir / "house.obj", "");
        mMap = makeResolveMap(entries);
    }
    // Needs libraries() to have been called, which makes the map. The base name lies in models/,
    // so "mtllib lib.mtl" leads to the key "models/lib.mtl".
    Outcome decode(const std::string& text) { return decodeText<OBJDecoder>(text, L"models/house.obj", mMap.get()); }

    // The material name and the red diffuse component of each face of the only mesh.
    static std::vector<std::pair<std::wstring, double>> faceMaterials(const Outcome& outcome) {
        // Without a geometry the list stays empty, which then fails the comparison in the test
        // instead of dereferencing null.
        std::vector<std::pair<std::wstring, double>> result;
        const auto geometry = geometryOf(outcome);
        if (geometry == nullptr)
            return result;
        const gnrx::Mesh& mesh = *geometry->getMeshes().at(0);
        for (std::uint32_t f = 0; f < mesh.getFaceCount(); ++f) {
            // A face holds an index into the materials of its mesh; at() throws if that index is
            // out of range.
            const auto& material = mesh.getMaterials().at(mesh.getFaceMaterialIndex(f));
            result.emplace_back(material->getString(L"name"), material->getFloatArray(L"diffuseColor").at(0));
        }
        return result;
    }

    // Declared before the map and therefore destroyed after it: the map is gone before the
    // directory that its entries point into.
    gnrtest::TempDir mDir;
    codecstest::Owned<const gnr::ResolveMap> mMap;
};

const std::string RED = "newmtl red\nKd 1 0 0\n";
const std::string HALF = "newmtl half\nKd 0.5 0 0\n";

TEST_F(LibraryLookup, DirectKey) {
    libraries({{L"lib.mtl", RED + HALF}});
    // The materials are used in the opposite order of their definition, which shows that they are
    // found by name and that each usemtl holds for the faces after it.
    const Outcome outcome = decode(TRIANGLE + "mtllib lib.mtl\nusemtl half\nf 1 2 3\nusemtl red\nf 1 2 3\n");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.warnings, L"");
    EXPECT_EQ(faceMaterials(outcome), (std::vector<std::pair<std::wstring, double>>{{L"half", 0.5}, {L"red", 1.0}}));
}

TEST_F(LibraryLookup, FolderFindsItsOnlyLibrary) {
    // The text file holds a valid material too, but its key does not end in .mtl. If it counted,
    // the folder would have two candidates and no single answer.
    libraries({{L"only.mtl", RED}, {L"readme.txt", HALF}});
    const Outcome outcome = decode(TRIANGLE + "mtllib missing.mtl\nusemtl red\nf 1 2 3\n");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.warnings,
              L"Could not resolve material 'models/missing.mtl' - using 'models/only.mtl' instead.\n");
    EXPECT_EQ(faceMaterials(outcome), (std::vector<std::pair<std::wstring, double>>{{L"red", 1.0}}));
}

TEST_F(LibraryLookup, PatternFindsANameWrittenInAnotherEncoding) {
    // The file names the library in Latin-1, the map holds it as a character; the folder's second
    // library keeps the folder way from answering.
    libraries({{L"B\u00e9ton (2).mtl", RED}, {L"other.mtl", HALF}});
    // The library name contains a blank and parentheses: the rest of the line is one name, and the
    // parentheses must not act as a group in the pattern.
    const Outcome outcome = decode(TRIANGLE + "mtllib B\xE9ton (2).mtl\nusemtl red\nf 1 2 3\n");
    ASSERT_EQ(outcome.error, "");
    // The byte E9 followed by "t" is not valid UTF-8, so the warning shows the replacement
    // character for the name as written and the real letter for the key found.
    EXPECT_EQ(outcome.warnings, L"Could not resolve material 'models/B\uFFFDton (2).mtl' - using 'models/B\u00e9ton "
                                L"(2).mtl' instead.\n");
    EXPECT_EQ(faceMaterials(outcome), (std::vector<std::pair<std::wstring, double>>{{L"red", 1.0}}));
}

TEST_F(LibraryLookup, SecondLibraryWins) {
    // Both libraries define the same name; 0.75 shows that the later mtllib statement replaces the
    // earlier definition, without a warning.
    libraries({{L"a.mtl", "newmtl m\nKd 0.25 0 0\n"}, {L"b.mtl", "newmtl m\nKd 0.75 0 0\n"}});
    const Outcome outcome = decode(TRIANGLE + "mtllib a.mtl\nmtllib b.mtl\nusemtl m\nf 1 2 3\n");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.warnings, L"");
    EXPECT_EQ(faceMaterials(outcome), (std::vector<std::pair<std::wstring, double>>{{L"m", 0.75}}));
}

TEST_F(LibraryLookup, UnknownKeyFallsThroughToUnavailable) {
    // Two libraries in the folder: the folder way finds no single key either.
    libraries({{L"a.mtl", RED}, {L"b.mtl", HALF}});
    // The material "red" does exist in a.mtl, but a library that was not chosen contributes
    // nothing, so the face gets the default material.
    const Outcome outcome = decode(TRIANGLE + "mtllib missing.mtl\nusemtl red\nf 1 2 3\n");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.warnings, L"Could not resolve material 'models/missing.mtl' - unavailable.\n");
    EXPECT_EQ(faceMaterials(outcome), (std::vector<std::pair<std::wstring, double>>{{defaultMaterialName(), 1.0}}));
}

TEST_F(LibraryLookup, MalformedLibraryGivesDefaultMaterials) {
    // Two numbers are too few for Kd. The error ends the library, not the OBJ decode: it becomes a
    // warning, and "red" is not available although its newmtl line came before the bad one.
    libraries({{L"bad.mtl", "newmtl red\nKd 1 0\n"}});
    const Outcome outcome = decode(TRIANGLE + "mtllib bad.mtl\nusemtl red\nf 1 2 3\n");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.warnings, L"Could not resolve material 'models/bad.mtl' - error 'illegal format'.\n");
    EXPECT_EQ(faceMaterials(outcome), (std::vector<std::pair<std::wstring, double>>{{defaultMaterialName(), 1.0}}));
}

TEST_F(LibraryLookup, NumberErrorOfTheLibraryCarriesItsText) {
    libraries({{L"bad.mtl", "newmtl red\nNs abc\n"}});
    const Outcome outcome = decode(TRIANGLE + "mtllib bad.mtl\nusemtl red\nf 1 2 3\n");
    ASSERT_EQ(outcome.error, "");
    // The message for the error code is taken from the running system instead of being written
    // out, as its wording differs between standard libraries.
    EXPECT_EQ(outcome.warnings, L"Could not resolve material 'models/bad.mtl' - error '" +
                                    util::fromOSNarrow(errcText(std::errc::invalid_argument)) + L"'.\n");
}

TEST_F(LibraryLookup, DefaultMaterialWithoutLibraryUnknownNameAndBeforeFirstUse) {
    libraries({{L"lib.mtl", RED}});
    const auto defaults = defaultMaterialName();
    const Outcome without = decode(TRIANGLE + "usemtl red\nf 1 2 3\n");
    EXPECT_EQ(without.warnings, L"");
    EXPECT_EQ(faceMaterials(without), (std::vector<std::pair<std::wstring, double>>{{defaults, 1.0}}));
    // The first face comes before any usemtl, the second names a material the library lacks, the
    // third a known one. Neither of the first two gives a warning.
    const Outcome unknown = decode(TRIANGLE + "mtllib lib.mtl\nf 1 2 3\nusemtl blue\nf 1 2 3\nusemtl red\nf 1 2 3\n");
    EXPECT_EQ(unknown.warnings, L"");
    EXPECT_EQ(faceMaterials(unknown),
              (std::vector<std::pair<std::wstring, double>>{{defaults, 1.0}, {defaults, 1.0}, {L"red", 1.0}}));
    // Three entries for two different names: the default material appears twice in the list.
    EXPECT_EQ(geometryOf(unknown)->getMeshes().at(0)->getMaterials().size(), 3u);
}

TEST_F(LibraryLookup, MaterialNamesMatchAsUTF8AndAsLatin1) {
    // One file mixes both encodings, so each name has to be judged by itself: C3 A9 is a UTF-8
    // letter, while a lone E9 can only be read as Latin-1. A hex escape takes in all hex digits
    // after it, so a letter from a to f must not follow directly.
    libraries({{L"lib.mtl", "newmtl B\xC3\xA9ton\nKd 0.25 0 0\nnewmtl Z\xE9ro\nKd 0.75 0 0\n"}});
    const Outcome outcome =
        decode(TRIANGLE + "mtllib lib.mtl\nusemtl B\xC3\xA9ton\nf 1 2 3\nusemtl Z\xE9ro\nf 1 2 3\n");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(faceMaterials(outcome),
              (std::vector<std::pair<std::wstring, double>>{{L"B\u00e9ton", 0.25}, {L"Z\u00e9ro", 0.75}}));
}

TEST(OBJLibraryQueries, EscapeAllButTheirWildcards) {
    struct Row {
        const char* name;
        std::wstring pattern;
        std::wstring folder;
    };
    // A run of bytes outside ASCII becomes a class for one up to that many characters: the two
    // bytes E9 E8 may be two Latin-1 letters or, in other names, one UTF-8 letter, hence {1,2}.
    // The folder query keeps the escaped folder and replaces only the last part of the name.
    const Row rows[] = {
        {"lib.mtl", L"$assets/lib\\.mtl", L"$assets/.*\\.mtl"},
        {"a b/\xE9\xE8x'=\".mtl", L"$assets/a\\x20b/[^\\x20-\\x7E]{1,2}x\\x27\\x3D\\x22\\.mtl",
         L"$assets/a\\x20b/.*\\.mtl"},
        {"(x)+[1]", L"$assets/\\(x\\)\\+\\[1\\]", L"$assets/.*\\.mtl"},
    };
    codecstest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    // The folder of this entry, assets/, is what both kinds of query start with.
    builder->addEntry(L"assets/m.obj", L"file:/tmp/m.obj", true);
    codecstest::Owned<const gnr::ResolveMap> map(builder->createResolveMapAndReset());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(obj::libraryPatternQuery(map.get(), L"assets/m.obj", row.name), row.pattern);
        EXPECT_EQ(obj::libraryFolderQuery(map.get(), L"assets/m.obj", row.name), row.folder);
    }
}

// A file in memory has no folder: what it names relative to itself is refused, never read from
// an address made up of the name (a library "bad.mtl" would read 0xBAD bytes).
TEST(OBJDecoder, ReferencesOfAssetsInMemoryAreRefused) {
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    // The memory URI is made from the address and size of this string, so it has to live as long
    // as the URI is used. Its content is not what gets decoded.
    const std::string bytes = "x";
    const std::wstring base = gnrx::URIUtils::createMemoryURI(bytes.data(), bytes.size(), L".obj")->getText();
    const Outcome obj = decodeText<OBJDecoder>(TRIANGLE + "mtllib bad.mtl\nf 1 2 3\n", base);
    // A refused reference is only a warning; the geometry is still decoded.
    ASSERT_EQ(obj.error, "");
    EXPECT_EQ(obj.warnings, L"Could not resolve material 'bad.mtl' - error 'no reference resolves relative to an "
                            L"asset in memory: bad.mtl'.\n");
    const Outcome mtl = decodeText<MTLDecoder>("newmtl m\nmap_Kd cafe.jpg\n", base);
    ASSERT_EQ(mtl.error, "");
    EXPECT_EQ(mtl.warnings, L"Could not resolve texture 'cafe.jpg' - error 'no reference resolves relative to an "
                            L"asset in memory: cafe.jpg'.\n");
    // A library in a resolve map without folder that names a memory URI.
    codecstest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    builder->addEntry(L"lib.mtl", L"file:/nowhere/lib.mtl", true);
    // The base "lib.mtl" has no folder, so the reference "tex.png" matches this key as it stands.
    builder->addEntry(L"tex.png", L"memory://5/5.png", true);
    codecstest::Owned<const gnr::ResolveMap> map(builder->createResolveMapAndReset());
    // A map value that names memory is no texture of the library either (never 5 bytes at 0x5).
    const Outcome mapped = decodeText<MTLDecoder>("newmtl m\nmap_Kd tex.png\n", L"lib.mtl", map.get());
    ASSERT_EQ(mapped.error, "");
    // The message quotes the reference as the library writes it, not the memory URI that the map
    // gives for it.
    EXPECT_EQ(mapped.warnings,
              L"Could not resolve texture 'tex.png' - error 'a reference must not address memory: tex.png'.\n");
    // Here the library itself writes the memory URI, with no map entry involved; it is refused
    // with the same message.
    const Outcome named = decodeText<MTLDecoder>("newmtl m\nmap_Kd memory://10/ff.jpg\n", L"lib.mtl", map.get());
    ASSERT_EQ(named.error, "");
    EXPECT_EQ(named.warnings, L"Could not resolve texture 'memory://10/ff.jpg' - error 'a reference must not address "
                              L"memory: memory://10/ff.jpg'.\n");
}

} // namespace
