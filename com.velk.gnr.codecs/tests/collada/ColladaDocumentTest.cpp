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

class ColladaDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_SKIP() << World::get().whyNotRunning();
    }
};

TEST_F(ColladaDocumentTest, LifecycleThreeLotsReadBackEverywhere) {
    gnrtest::TempDir dir;
    auto output = fileOutput(dir.path());
    ASSERT_EQ(exportLots(threeLots(), output.get(),
                         [](gnr::AttributeMapBuilder& b) {
                             b.setString(L"meshGranularity", L"AS_GENERATED");
                             b.setString(L"facesWithHoles", L"TRIANGULATE_FACES_WITH_HOLES");
                         },
                         COLLADA_ID),
              gnr::STATUS_OK);
    output.reset();
    const std::string text = readFile(dir / "base_name_0.dae");
    expectValidDocument(text, false);
    expectSoundStructure(text);
    AssimpScene read(text);
    ASSERT_NE(read.scene, nullptr) << read.importer.GetErrorString();
    EXPECT_EQ(read.faces, 1u + 9u + 1u);
    const std::array<double, 6> expected{0, 0, 0, 50, 0, 10};
    for (int a = 0; a < 6; ++a)
        EXPECT_NEAR(read.box[a], expected[a], 1e-4) << a;
    const Document d(text);
    EXPECT_EQ(d.count("//c:library_materials/c:material"), read.scene->mNumMaterials);
}

TEST_F(ColladaDocumentTest, PrimitivesByFacesHolesAndTriangulation) {
    struct Case {
        const char* what;
        std::vector<Lot> lots;
        OptionEdit edit;
        std::vector<std::pair<std::string, std::size_t>> counts;
    };
    Lot pentagon = threeLots()[1];
    const Case cases[] = {
        {"a quad: polylist", {quad(L"q")}, {}, {{"//c:polylist", 1}, {"//c:polylist/c:vcount", 1}, {"//c:triangles", 0}}},
        {"a quad triangulated", {quad(L"q")},
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"triangulateMeshes", true); },
         {{"//c:polylist", 0}, {"//c:triangles", 1}}},
        {"a hole, indexed", {pentagon}, [](gnr::AttributeMapBuilder& b) { b.setString(L"facesWithHoles", L"PASS"); },
         {{"//c:polygons", 1}, {"//c:polygons/c:ph", 1}, {"//c:polygons/c:ph/c:p", 1}, {"//c:polygons/c:ph/c:h", 1}}},
        {"a hole, separated",
         {pentagon},
         [](gnr::AttributeMapBuilder& b) {
             b.setString(L"facesWithHoles", L"PASS");
             b.setString(L"vertexIndexing", L"SEPARATED");
         },
         {{"//c:polygons/c:ph/c:h", 1}, {"//c:source/c:technique_common/c:accessor[@count='9'][@stride='3']", 1}}},
        {"two lots as generated: two geometries, two root nodes with their scale", {quad(L"a"), quad(L"b", 10, 20)},
         [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); },
         {{"//c:geometry", 2}, {"//c:visual_scene/c:node", 2}, {"//c:visual_scene/c:node/c:scale", 2},
          {"//c:instance_geometry/c:bind_material/c:technique_common/c:instance_material[@symbol='Material']", 2}}},
        {"merged per material: one geometry", {quad(L"a"), quad(L"b", 10, 20)},
         [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"PER_MATERIAL"); },
         {{"//c:geometry", 1}, {"//c:visual_scene/c:node", 1}}},
    };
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
    Lot lot = quad(L"caf\u00e9 & <\"x\">");
    RecordingCallbacks out;
    ASSERT_EQ(exportLots({lot}, &out,
                         [](gnr::AttributeMapBuilder& b) {
                             b.setString(L"meshGranularity", L"AS_GENERATED");
                             b.setString(L"colladaVersion", L"COLLADA_1_5_0");
                         },
                         COLLADA_ID),
              gnr::STATUS_OK);
    const std::string text = blockText(out.entities.at(0));
    const Document d(text);
    ASSERT_TRUE(d.ok()) << text;
    expectValidDocument(text, true);
    for (xmlNode* n : d.nodes("//c:visual_scene"))
        EXPECT_EQ(Document::attribute(n, "name").find_first_of("&<\"\x80\xc3"), std::string::npos);
}

TEST_F(ColladaDocumentTest, StatisticsOfMeshesAndMaterials) {
    RecordingCallbacks out;
    ASSERT_EQ(exportLots({quad(L"a"), quad(L"b", 5, 20)}, &out,
                         [](gnr::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); }, COLLADA_ID),
              gnr::STATUS_OK);
    const RecordingCallbacks::Stats* geometry = nullptr;
    const RecordingCallbacks::Stats* materials = nullptr;
    for (const auto& s : out.stats) {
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
    EXPECT_EQ(material.substr(material.size() - 4), L"(1),") << utf8(material);
    EXPECT_EQ(geometry->indices, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(materials->values.at(L"Total Materials"), std::vector<std::wstring>{L"1"});
}

} // namespace
