// Exports through gnr::generate of lots whose rule inserts an OBJ asset three times, sets a rule
// attribute on each copy and reports on the rest of the mass, under each instancing value: the
// scene checker and xmllint read the scene folder back (the glTF validator its mesh files, CTest
// com.velk.gnr.unreal_glb_validation).
#include "UnrealGenerateSupport.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using unrealtest::Owned;

// The start rule: extrude(10) split(x) { 2: Copy | 2: Copy | 2: Copy | ~1: Mass }.
constexpr const wchar_t* RULE = L"Default$AttributedAssetCopies";

class UnrealGenerateTest : public unrealtest::GenerateTest {};

// Copy k of the unit cube: the lot's first edge runs from (0, 0, 0) to (0, 0, 10), so the
// extruded scope has x along +z, y up and z along -x from its origin (10, 0, 0); the split puts
// copy k at (10, 0, 2k) m, sized 2 x 10 x 10 along the scope's axes. In the scene's frame: the
// translation (1000, 200k, 0) cm, the scale (2, 10, 10) with y and z exchanged, and a quarter
// turn about the runtime's y axis (the scene's z) taking x to +z: (0, 0, sqrt(1/2), sqrt(1/2)).
void expectCopyPlacement(std::size_t k, const std::array<float, 3>& translation, const std::array<float, 4>& rotation,
                         const std::array<float, 3>& scale) {
    SCOPED_TRACE("copy " + std::to_string(k));
    const std::array<float, 3> t{1000, 200.0f * static_cast<float>(k), 0};
    const std::array<float, 4> r{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    const std::array<float, 3> s{2, 10, 10};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(translation[i], t[i], 1e-3) << i;
        EXPECT_NEAR(scale[i], s[i], 1e-5) << i;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(rotation[i], r[i], 1e-6) << i;
}

TEST_F(UnrealGenerateTest, EachInstancingValueWritesACheckedSceneWithOneMeshPerGeometry) {
    const gnr::ResolveMap* map = cubeAsset("tree.obj");
    struct Case {
        const wchar_t* instancing;
        std::size_t meshes;
    };
    for (const Case& c : {Case{L"disabled", 1}, Case{L"useInstancing", 2}, Case{L"instancingHISM", 2}}) {
        const std::string name = util::toOSNarrow(c.instancing);
        SCOPED_TRACE(name);
        const datasmithcheck::CheckResult check =
            exportScene({objtest::ruleLot(L"lot", RULE, map)}, name,
                        [&](gnr::AttributeMapBuilder& b) { b.setString(L"instancing", c.instancing); });
        const datasmithcheck::SceneReadModel& model = check.model;
        EXPECT_EQ(model.meshes.size(), c.meshes);
        ASSERT_NE(actor(model, "lot_Root"), nullptr);
        EXPECT_TRUE(actor(model, "lot_Root")->topLevel);
        // The root's metadata: the condensed reports of the mass, no attributes of the lot.
        const auto& rootMetadata = model.metadata.at("lot_Root");
        EXPECT_EQ(rootMetadata.at("floor count"), "3.0");
        EXPECT_EQ(rootMetadata.at("area"), "40.0");
        ASSERT_NE(actor(model, "lot"), nullptr) << "the merged rest of the mass";
        EXPECT_EQ(actor(model, "lot")->mesh, "lotMesh");
        // At the centre bottom of the lot's shapes, (5, 0, 5) m.
        EXPECT_EQ(actor(model, "lot")->translation, (std::array<float, 3>{500, 500, 0}));

        if (std::string(name) == "useInstancing") {
            std::vector<std::string> copies;
            for (const auto& [actorName, info] : model.actors)
                if (actorName.rfind("tree", 0) == 0)
                    copies.push_back(actorName);
            ASSERT_EQ(copies.size(), 3u);
            std::set<std::string> values;
            for (std::size_t k = 0; k < copies.size(); ++k) {
                const std::string& copy = copies[k];
                const datasmithcheck::ActorInfo& info = model.actors.at(copy);
                expectCopyPlacement(k, info.translation, info.rotation, info.scale);
                EXPECT_EQ(info.mesh, "tree") << copy;
                EXPECT_EQ(model.metadata.at(copy).at("Quarnel_AssetPath"),
                          (fs::path(mDir.path()) / "tree.obj").string());
                values.insert(model.metadata.at(copy).at("h\xF0\x9D\x84\x9E"));
                EXPECT_EQ(info.children.size(), 0u);
            }
            EXPECT_EQ(values, (std::set<std::string>{"0.0", "1.0", "2.0"}));
        }
        if (std::string(name) == "instancingHISM") {
            ASSERT_NE(actor(model, "Instances_lot"), nullptr);
            ASSERT_NE(actor(model, "tree"), nullptr);
            const datasmithcheck::ActorInfo& hism = *actor(model, "tree");
            ASSERT_EQ(hism.instances.size(), 3u);
            for (std::size_t k = 0; k < 3; ++k) {
                const auto& t = hism.instances[k];
                expectCopyPlacement(k, {t[0], t[1], t[2]}, {t[3], t[4], t[5], t[6]}, {t[7], t[8], t[9]});
            }
            EXPECT_EQ(hism.mesh, "tree");
            EXPECT_EQ(model.metadata.at("tree").at("h\xF0\x9D\x84\x9E"), "0.0,1.0,2.0");
        }
    }
}

// Two exports of one generation give byte-identical scene files.
TEST_F(UnrealGenerateTest, TwoRunsWriteTheSameSceneFile) {
    const gnr::ResolveMap* map = cubeAsset("tree.obj");
    const std::vector<objtest::Lot> lots{objtest::ruleLot(L"a", RULE, map), objtest::ruleLot(L"b", RULE, map, 20)};
    const auto hism = [](gnr::AttributeMapBuilder& b) { b.setString(L"instancing", L"instancingHISM"); };
    exportScene(lots, "first", hism);
    exportScene(lots, "second", hism);
    const std::string first = objtest::readFile(fs::path(mDir.path()) / "first" / "default_name.udatasmith");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, objtest::readFile(fs::path(mDir.path()) / "second" / "default_name.udatasmith"));
}

// A lot "X" with the asset "XMesh.obj": the merged mesh and the asset's mesh get distinct names.
TEST_F(UnrealGenerateTest, AnAssetNamedLikeTheMergedMeshGivesTwoMeshNames) {
    const gnr::ResolveMap* map = cubeAsset("XMesh.obj");
    const auto check = exportScene({objtest::ruleLot(L"X", RULE, map)}, "clash",
                                   [](gnr::AttributeMapBuilder& b) { b.setString(L"instancing", L"useInstancing"); });
    ASSERT_EQ(check.model.meshes.size(), 2u);
    EXPECT_EQ(check.model.meshes.count("XMesh"), 1u);
    EXPECT_NE(check.model.actors.at("X").mesh, "XMesh");
    EXPECT_EQ(check.model.meshes.count(check.model.actors.at("X").mesh), 1u);
}

} // namespace

namespace {

// The option sets the validator lets through together: levels of detail with scenarios, a terrain
// beside buildings, under each metadata value. The scene file passes the scene checker and
// xmllint, the mesh files the glTF validator, and the heightmap is there.
TEST_F(UnrealGenerateTest, LevelsScenariosAndATerrainBesideBuildingsPassTheChecksUnderEveryMetadataValue) {
    const gnr::ResolveMap* map = cubeAsset("tree.obj");
    const fs::path heightmap = fs::path(mDir.path()) / "ground.png";
    std::ofstream(heightmap, std::ios::binary) << "heightmap";
    const wchar_t* s1[] = {L"s1"};
    const auto levelOf = [&](objtest::Lot lot, int current) {
        return withAttributes(std::move(lot), [&](gnr::AttributeMapBuilder& b) {
            b.setInt(L"/enc/currentLod", current);
            b.setInt(L"/enc/numLods", 2);
            b.setStringArray(L"/enc/activeScenarioIds", s1, 1);
        });
    };
    objtest::Lot ground = objtest::quad(L"ground", 40, -50);
    ground = withAttributes(ground, [&](gnr::AttributeMapBuilder& b) {
        b.setBool(L"/enc/isTerrain", true);
        const double size[] = {4000, 4000};
        const double scale[] = {100, 100, 100};
        b.setFloatArray(L"/enc/unrealTerrainSize", size, 2);
        b.setFloatArray(L"/enc/landscapeScale", scale, 3);
        b.setString(L"/enc/heightmapPath", heightmap.wstring().c_str());
        b.setStringArray(L"/enc/inactiveScenarioIds", s1, 1); // a terrain has no root actor to bind
    });
    const objtest::Lot building =
        withAttributes(objtest::ruleLot(L"building", RULE, map, 20),
                       [&](gnr::AttributeMapBuilder& b) { b.setStringArray(L"/enc/inactiveScenarioIds", s1, 1); });
    const std::vector<objtest::Lot> lots{levelOf(objtest::ruleLot(L"house", RULE, map), 0),
                                         levelOf(objtest::quad(L"house", 10), 1), ground, building};
    for (const wchar_t* metadata : {L"none", L"attributes", L"reports", L"all"}) {
        const std::string name = "mixed_" + util::toOSNarrow(metadata);
        SCOPED_TRACE(name);
        const auto check = exportScene(lots, name, [&](gnr::AttributeMapBuilder& b) {
            b.setString(L"metadata", metadata);
            b.setString(L"instancing", L"useInstancing");
            b.setBool(L"exportLod", true);
            b.setBool(L"exportScenarios", true);
            const wchar_t* names[] = {L"Summer"};
            b.setStringArray(L"scenarioIds", s1, 1);
            b.setStringArray(L"scenarioNames", names, 1);
        });
        EXPECT_EQ(mStatus, gnr::STATUS_OK) << gnr::getStatusDescription(mStatus);
        const datasmithcheck::SceneReadModel& model = check.model;
        EXPECT_EQ(model.meshes.at("houseMesh").levels.size(), 2u);
        ASSERT_NE(actor(model, "ground"), nullptr);
        EXPECT_EQ(actor(model, "ground")->heightmap, "../ground.png");
        ASSERT_EQ(model.levelVariantSets.size(), 1u);
        const auto& variants = model.levelVariantSets[0].variantSets.at(0).variants;
        ASSERT_EQ(variants.size(), 1u);
        EXPECT_EQ(variants[0].name, "Summer");
        ASSERT_EQ(variants[0].bindings.size(), 2u);
        EXPECT_EQ(variants[0].bindings[0].actor, "house_Root");
        EXPECT_EQ(variants[0].bindings[1].actor, "building_Root");
        EXPECT_EQ(model.metadata.count("house_Root"), std::wstring(metadata) == L"none" ? 0u : 1u);
    }
}

} // namespace
