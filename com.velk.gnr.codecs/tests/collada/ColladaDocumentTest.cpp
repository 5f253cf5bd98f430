// What the COLLADA documents hold: geometries, the visual scene, materials and effects, checked by
// xmllint against the schema, by a structural check of every reference and index (libxml2) and by
// assimp's reader.

#include "ColladaReaders.h"
#include "ColladaTestSupport.h"

#include "gnrtest/TempDir.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace objtest;
using namespace colladatest;

// Fixture for tests that run real exports. A World that isn't running gives a failure, not a skip,
// so a broken setup can't pass for a green run.
class ColladaDocumentTest : public testing::Test {
protected:
    // GTEST_FAIL is fatal, and gtest doesn't enter a test body after a fatal failure in SetUp. The
    // tests can therefore call exportLots without checking the World again.
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }
};

TEST_F(ColladaDocumentTest, LifecycleThreeLotsReadBackEverywhere) {
    // Declared before the output, so it is destroyed after it: the directory outlives whatever
    // writes into it.
    gnrtest::TempDir dir;
    auto output = fileOutput(dir.path());
    ASSERT_EQ(exportLots(
                  threeLots(), output.get(),
                  [](gnr::AttributeMapBuilder& b) {
                      b.setString(L"meshGranularity", L"AS_GENERATED");
                      // Only the face with a hole is cut into triangles; the other two lots keep
                      // their single face, which the face count below relies on.
                      b.setString(L"facesWithHoles", L"TRIANGULATE_FACES_WITH_HOLES");
                  },
                  COLLADA_ID),
              gnr::STATUS_OK);
    // The output object is let go before the file is read, so the test sees what remains on disk
    // once its writer is gone.
    output.reset();
    const std::string text = readFile(dir / "base_name_0.dae");
    expectValidDocument(text, false);
    expectSoundStructure(text);
    AssimpScene read(text);
    ASSERT_NE(read.scene, nullptr) << read.importer.GetErrorString();
    // The middle lot has 9 corners, 5 outside and 4 around its hole. A polygon with n corners in
    // all and h holes gives n + 2h - 2 triangles, here 9 + 2 - 2 = 9. The lots on either side add
    // one face each.
    EXPECT_EQ(read.faces, 1u + 9u + 1u);
    // Minimum x, y, z, then maximum x, y, z over all three lots.
    const std::array<double, 6> expected{0, 0, 0, 50, 0, 10};
    for (int a = 0; a < 6; ++a)
        EXPECT_NEAR(read.box[a], expected[a], 1e-4) << a;
    const Document d(text);
    // Compared with what assimp read instead of a fixed number: a material lost or doubled on
    // either side breaks the match.
    EXPECT_EQ(d.count("//c:library_materials/c:material"), read.scene->mNumMaterials);
}

TEST_F(ColladaDocumentTest, PrimitivesByFacesHolesAndTriangulation) {
    // One export with the options it changes and the number of nodes each XPath must find. An
    // empty edit leaves the options as exportLots sets them up. A count of 0 matters as much as
    // the others: it shows that the other kind of primitive was not written as well.
    struct Case {
        const char* what;
        std::vector<Lot> lots;
        OptionEdit edit;
        std::vector<std::pair<std::string, std::size_t>> counts;
    };
    Lot pentagon = threeLots()[1];
    const Case cases[] = {
        {"a quad: polylist",
         {quad(L"q")},
         {},
         {{"//c:polylist", 1}, {"//c:polylist/c:vcount", 1}, {"//c:triangles", 0}}},
        {"a quad triangulated",
         {quad(L"q")},
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"triangulateMeshes", true); },
         {{"//c:polylist", 0}, {"//c:triangles", 1}}},
        {"a hole, indexed",
         {pentagon},
         [](gnr::AttributeMapBuilder& b) { b.setString(L"facesWithHoles", L"PASS"); },
         {{"//c:polygons", 1}, {"//c:polygons/c:ph", 1}, {"//c:polygons/c:ph/c:p", 1}, {"//c:polygons/c:ph/c:h", 1}}},
        {"a hole, separated",
         {pentagon},
         [](gnr::AttributeMapBuilder& b) {
             b.setString(L"facesWithHoles", L"PASS");
             // SEPARATED writes one position per face corner, so the accessor must count 5 + 4 = 9
             // positions of 3 numbers each.
             b.setString(L"vertexIndexing", L"SEPARATED");
         },
         {{"//c:polygons/c:ph/c:h", 1}, {"//c:source/c:technique_common/c:accessor[@count='9'][@stride='3']", 1}}},
        {"two lots as generated: two geometries, two root nodes with their scale",
         {quad(L"a"), quad(L"b", 10, 20)},
         [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); },
         {{"//c:geometry", 2},
          {"//c:visual_scene/c:node", 2},
          {"//c:visual_scene/c:node/c:scale", 2},
          {"//c:instance_geometry/c:bind_material/c:technique_common/c:instance_material[@symbol='Material']", 2}}},
        {"merged per material: one geometry",
         {quad(L"a"), quad(L"b", 10, 20)},
         [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"PER_MATERIAL"); },
         {{"//c:geometry", 1}, {"//c:visual_scene/c:node", 1}}},
    };
    // Each case gets its own RecordingCallbacks, so entities can't add up between cases. A failed
    // ASSERT leaves the whole test, and the cases after it don't run; the trace names the case
    // that stopped it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingCallbacks out;
        ASSERT_EQ(exportLots(c.lots, &out, c.edit, COLLADA_ID), gnr::STATUS_OK);
        ASSERT_EQ(out.entities.size(), 1u);
        const std::string text = blockText(out.entities[0]);
        expectValidDocument(text, false);
        expectSoundStructure(text);
        const Document d(text);
        for (const auto& [path, n] : c.counts)
            EXPECT_EQ(d.count(path), n) << path << "\n" << text;
    }
}

TEST_F(ColladaDocumentTest, NamesWithMarkupReadBackUnchanged) {
    // Holds characters that XML must escape and one outside ASCII, which is two bytes in UTF-8
    // (0xC3 0xA9).
    Lot lot = quad(L"caf\u00e9 & <\"x\">");
    RecordingCallbacks out;
    ASSERT_EQ(exportLots(
                  {lot}, &out,
                  [](gnr::AttributeMapBuilder& b) {
                      b.setString(L"meshGranularity", L"AS_GENERATED");
                      // Goes with the true passed to expectValidDocument below; the tests that
                      // leave the version alone pass false.
                      b.setString(L"colladaVersion", L"COLLADA_1_5_0");
                  },
                  COLLADA_ID),
              gnr::STATUS_OK);
    const std::string text = blockText(out.entities.at(0));
    const Document d(text);
    ASSERT_TRUE(d.ok()) << text;
    expectValidDocument(text, true);
    // A parsed attribute has its entities resolved, so an ampersand that was merely escaped in the
    // file would still be found here. The byte 0xC3 would give away the accented letter.
    for (xmlNode* n : d.nodes("//c:visual_scene"))
        EXPECT_EQ(Document::attribute(n, "name").find_first_of("&<\"\x80\xc3"), std::string::npos);
}

TEST_F(ColladaDocumentTest, StatisticsOfMeshesAndMaterials) {
    RecordingCallbacks out;
    ASSERT_EQ(exportLots(
                  {quad(L"a"), quad(L"b", 5, 20)}, &out,
                  [](gnr::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); }, COLLADA_ID),
              gnr::STATUS_OK);
    // Both pointers point into out.stats and hold only while out lives and its records stay put.
    const RecordingCallbacks::Stats* geometry = nullptr;
    const RecordingCallbacks::Stats* materials = nullptr;
    for (const auto& s : out.stats) {
        // The type alone doesn't settle which geometry record is meant; the one with polygon
        // totals is wanted. If several match, the last one wins.
        if (s.type == gnr::CT_GEOMETRY && s.values.count(L"Total Polygons") != 0)
            geometry = &s;
        if (s.type == gnr::CT_MATERIAL)
            materials = &s;
    }
    ASSERT_NE(geometry, nullptr);
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(geometry->values.at(L"Total Meshes"), std::vector<std::wstring>{L"1"});
    // Both lots merge into one mesh of one node (INSTANCED merges by material).
    EXPECT_EQ(geometry->values.at(L"Total Polygons"), std::vector<std::wstring>{L"2"});
    EXPECT_EQ(geometry->values.at(L"Instance Occurrences"), std::vector<std::wstring>{L"1"});
    ASSERT_EQ(geometry->values.at(L"Material").size(), 1u);
    const std::wstring& material = geometry->values.at(L"Material")[0];
    // Only the ending is compared, so the material's name stays free. The comma is part of the
    // expected value.
    EXPECT_EQ(material.substr(material.size() - 4), L"(1),") << utf8(material);
    // The single record covers both exported lots, 0 and 1.
    EXPECT_EQ(geometry->indices, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(materials->values.at(L"Total Materials"), std::vector<std::wstring>{L"1"});
}

// A 10 x 10 square with two square holes.
Lot twoHoles() {
    Lot lot;
    lot.name = L"holes";
    lot.vertices = {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10, // outer ring
                    1, 0, 1, 1,  0, 3, 3,  0, 3,  3, 0, 1,  // first hole
                    6, 0, 6, 6,  0, 8, 8,  0, 8,  8, 0, 6}; // second hole
    // All three rings run the same way round, first along z and then along x; the holes are not
    // wound against the outer ring.
    lot.indices = {0, 3, 2, 1, 4, 5, 6, 7, 8, 9, 10, 11};
    lot.counts = {4, 4, 4};
    // Face 0 is the outer ring, faces 1 and 2 are its holes, and the largest 32-bit value ends the
    // list.
    lot.holes = {0, 1, 2, 0xFFFFFFFFu};
    return lot;
}

TEST_F(ColladaDocumentTest, AFaceWithTwoHolesIndexedAndSeparated) {
    for (const char* indexing : {"INDEXED", "SEPARATED"}) {
        SCOPED_TRACE(indexing);
        const bool separated = std::string(indexing) == "SEPARATED";
        RecordingCallbacks out;
        ASSERT_EQ(exportLots(
                      {twoHoles()}, &out,
                      [&](gnr::AttributeMapBuilder& b) {
                          b.setString(L"vertexIndexing", util::toUTF16FromUTF8(indexing).c_str());
                          // Without normals each corner in p and h is one index. With them, a
                          // second index could stand between the position indices, and the ring
                          // helper below would read it as a position.
                          b.setString(L"vertexNormals", L"NONE");
                      },
                      COLLADA_ID),
                  gnr::STATUS_OK);
        ASSERT_EQ(out.entities.size(), 1u);
        const std::string text = blockText(out.entities[0]);
        expectValidDocument(text, false);
        expectSoundStructure(text);
        const Document d(text);
        EXPECT_EQ(d.count("//c:polygons[@count='1']"), 1u) << text;
        EXPECT_EQ(d.count("//c:polygons/c:ph"), 1u);
        EXPECT_EQ(d.count("//c:polygons/c:ph/c:p"), 1u);
        ASSERT_EQ(d.count("//c:polygons/c:ph/c:h"), 2u);
        // The face must appear only as ph, not a second time as a plain p without its holes.
        EXPECT_EQ(d.count("//c:polygons/c:p"), 0u);
        // Every hole's indices name positions of its own ring; the outer ring's do not reach them.
        const auto positionsNode = d.nodes("//c:mesh/c:source[1]/c:float_array");
        ASSERT_EQ(positionsNode.size(), 1u);
        const std::vector<double> positions = numbers(Document::text(positionsNode[0]));
        // Turns a ring's indices into corners: index 5 reads numbers 15, 16 and 17. The at() calls
        // make an index past the end throw instead of reading stray memory.
        const auto ring = [&](const std::string& path) {
            std::vector<std::array<double, 3>> corners;
            for (const double i : numbers(Document::text(d.nodes(path).at(0)))) {
                const auto at = static_cast<std::size_t>(i) * 3;
                corners.push_back({positions.at(at), positions.at(at + 1), positions.at(at + 2)});
            }
            return corners;
        };
        const auto outer = ring("//c:ph/c:p");
        const auto first = ring("//c:ph/c:h[1]");
        const auto second = ring("//c:ph/c:h[2]");
        ASSERT_EQ(outer.size(), 4u);
        ASSERT_EQ(first.size(), 4u);
        ASSERT_EQ(second.size(), 4u);
        // Within the square [lo, hi]^2 of x and z, by the written precision.
        const auto inside = [](const std::array<double, 3>& p, double lo, double hi) {
            const double e = 1e-5;
            return p[0] > lo - e && p[0] < hi + e && p[2] > lo - e && p[2] < hi + e;
        };
        // x alone tells the rings apart: outer corners have 0 or 10, hole corners 1, 3, 6 or 8.
        for (const auto& p : outer)
            EXPECT_TRUE(std::fabs(p[0]) < 1e-5 || std::fabs(p[0] - 10) < 1e-5) << p[0];
        // The two squares don't overlap, so this also fixes the order of the holes: swapped ones
        // would fail.
        for (const auto& p : first)
            EXPECT_TRUE(inside(p, 1, 3)) << p[0] << " " << p[2];
        for (const auto& p : second)
            EXPECT_TRUE(inside(p, 6, 8)) << p[0] << " " << p[2];
        if (separated) {
            // One position per face vertex, the holes' included; the outer ring takes 0..3.
            EXPECT_EQ(positions.size(), 12u * 3);
            EXPECT_EQ(numbers(Document::text(d.nodes("//c:ph/c:p").at(0))), (std::vector<double>{0, 1, 2, 3}));
        } else {
            // The same size as when separated, because the lot's 12 vertices are all distinct and
            // indexing has nothing to share. The index values themselves are left open here.
            EXPECT_EQ(positions.size(), 12u * 3);
        }
    }
}

// Scene names of budget files and start shapes; with createShapeGroups one root node per initial
// shape, named after it, carrying the root scale.
TEST_F(ColladaDocumentTest, SceneNamesAndShapeGroups) {
    {
        RecordingCallbacks out;
        ASSERT_EQ(
            exportLots(
                {grid(L"a", 45, 0), grid(L"b", 45, 100), grid(L"c", 45, 200), grid(L"d", 45, 300), grid(L"e", 45, 400)},
                &out, [](gnr::AttributeMapBuilder& b) { b.setInt(L"memoryBudget", 1); }, COLLADA_ID),
            gnr::STATUS_OK);
        ASSERT_EQ(out.entities.size(), 3u); // two grids reach the budget
        // Five grids at two per file make files of 2, 2 and 1. The suffix counts from 0, so the
        // third file ends in 2.
        const Document third(blockText(out.entities[2]));
        EXPECT_EQ(Document::attribute(third.nodes("//c:visual_scene").at(0), "name"), "scene_base_name_2");
    }
    {
        RecordingCallbacks out;
        ASSERT_EQ(exportLots(
                      {quad(L"north"), quad(L"south", 10, 20)}, &out,
                      [](gnr::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }, COLLADA_ID),
                  gnr::STATUS_OK);
        ASSERT_EQ(out.entities.size(), 2u);
        // Split by start shape, the suffix is the lot's name instead of a number. The Document is
        // a temporary that lives to the end of this expression, which keeps its nodes valid while
        // the attribute is read.
        EXPECT_EQ(Document::attribute(Document(blockText(out.entities[1])).nodes("//c:visual_scene").at(0), "name"),
                  "scene_base_name_south");
    }
    RecordingCallbacks out;
    // The first and third lots share a name on purpose, to see how the root nodes are kept apart.
    ASSERT_EQ(exportLots(
                  {quad(L"north"), quad(L"south", 10, 20), quad(L"north", 5, 40)}, &out,
                  [](gnr::AttributeMapBuilder& b) {
                      b.setBool(L"createShapeGroups", true);
                      b.setString(L"meshGranularity", L"AS_GENERATED");
                      b.setFloat(L"globalScalingFactor", 2);
                  },
                  COLLADA_ID),
              gnr::STATUS_OK);
    ASSERT_EQ(out.entities.size(), 1u);
    const std::string text = blockText(out.entities[0]);
    expectValidDocument(text, false);
    expectSoundStructure(text);
    const Document d(text);
    std::vector<std::string> roots;
    for (xmlNode* n : d.nodes("//c:visual_scene/c:node"))
        roots.push_back(Document::attribute(n, "name"));
    // In document order, which follows the order of the lots; the repeated name gets a suffix and
    // the first keeps its own.
    EXPECT_EQ(roots, (std::vector<std::string>{"north", "south", "north_1"}));
    EXPECT_EQ(d.count("//c:visual_scene/c:node/c:scale[text()='2 2 2']"), 3u);
    EXPECT_EQ(d.count("//c:visual_scene/c:node/c:node/c:instance_geometry"), 3u);
    // The scale sits on the root nodes only. Repeated on the inner nodes it would apply twice.
    EXPECT_EQ(d.count("//c:node/c:node/c:scale"), 0u);
    AssimpScene read(text);
    ASSERT_NE(read.scene, nullptr) << read.importer.GetErrorString();
    // Largest x, set by the third lot. A lost scale would give 45, a doubled one 180.
    EXPECT_NEAR(read.box[3], 90, 1e-4); // (40 + 5) x 2
}

} // namespace
