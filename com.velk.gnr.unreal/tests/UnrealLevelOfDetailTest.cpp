// Levels of detail through gnr::generate: the host generates an initial shape once per level and
// marks each generation with the integers "/enc/currentLod" and "/enc/numLods"; the scene checker
// compares each level's face count in the scene file with what assimp reads from the mesh file.
#include "UnrealGenerateSupport.h"

#include "gnrtest/LogRecorder.h"
#include "util/base/StringConversion.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using datasmithcheck::SceneReadModel;
using objtest::Lot;

constexpr const wchar_t* COPIES = L"Default$AttributedAssetCopies"; // three asset copies and a mass
constexpr const wchar_t* ONE_COPY = L"Default$InsertAsset";         // only the asset

class UnrealLevelOfDetailTest : public unrealtest::GenerateTest {
protected:
    // The lot as generation `level` of `count`.
    Lot level(Lot lot, int current, int count) {
        return withAttributes(std::move(lot), [=](gnr::AttributeMapBuilder& b) {
            b.setInt(L"/enc/currentLod", current);
            b.setInt(L"/enc/numLods", count);
        });
    }
    Lot ruleLevel(const std::wstring& rule, int current, int count, const std::wstring& name = L"p") {
        return level(objtest::ruleLot(name, rule, mAsset), current, count);
    }
    datasmithcheck::CheckResult exportLevels(const std::vector<Lot>& lots, const std::string& folder,
                                             const wchar_t* instancing = L"disabled",
                                             std::vector<std::string>* findings = nullptr,
                                             objtest::RecordingCallbacks* callbacks = nullptr) {
        return exportScene(
            lots, folder,
            [&](gnr::AttributeMapBuilder& b) {
                b.setBool(L"exportLod", true);
                b.setString(L"instancing", instancing);
            },
            callbacks, findings);
    }
    static std::vector<int> faceCounts(const SceneReadModel& model, const std::string& mesh) {
        std::vector<int> faces;
        for (const auto& level : model.meshes.at(mesh).levels)
            faces.push_back(level.faces);
        return faces;
    }
    static std::vector<std::string> childrenOf(const SceneReadModel& model, const std::string& name) {
        std::vector<std::string> children;
        for (const auto& [child, rule] : model.actors.at(name).children)
            children.push_back(child);
        return children;
    }
    static std::size_t rootCount(const SceneReadModel& model) {
        return static_cast<std::size_t>(std::count_if(model.actors.begin(), model.actors.end(), [](const auto& a) {
            return a.first.size() > 5 && a.first.compare(a.first.size() - 5, 5, "_Root") == 0;
        }));
    }

    const gnr::ResolveMap* mAsset = cubeAsset("tree.obj");
};

TEST_F(UnrealLevelOfDetailTest, OneLevelMakesTheMeshItsActorAndTheRootInOneCall) {
    const auto check = exportLevels({level(objtest::grid(L"p", 2, 0), 0, 1)}, "one");
    const SceneReadModel& model = check.model;
    ASSERT_EQ(model.meshes.size(), 1u);
    // One level: the mesh element got no AddLOD.
    EXPECT_EQ(faceCounts(model, "pMesh"), std::vector<int>{8});
    ASSERT_NE(actor(model, "p_Root"), nullptr);
    EXPECT_TRUE(actor(model, "p_Root")->topLevel);
    EXPECT_EQ(childrenOf(model, "p_Root"), std::vector<std::string>{"p"});
    EXPECT_EQ(actor(model, "p")->mesh, "pMesh");
}

TEST_F(UnrealLevelOfDetailTest, ThreeLevelsGiveOneMeshOfThreeLevelsAndTheRootComesWithTheLast) {
    // Levels 0 and 1 alone: gathered, nothing made.
    const auto partial =
        exportLevels({level(objtest::grid(L"p", 3, 0), 0, 3), level(objtest::grid(L"p", 2, 0), 1, 3)}, "partial");
    EXPECT_TRUE(partial.model.meshes.empty());
    EXPECT_TRUE(partial.model.actors.empty());

    const auto check = exportLevels({level(objtest::grid(L"p", 3, 0), 0, 3), level(objtest::grid(L"p", 2, 0), 1, 3),
                                     level(objtest::quad(L"p", 1), 2, 3)},
                                    "three");
    const SceneReadModel& model = check.model;
    ASSERT_EQ(model.meshes.size(), 1u);
    // Level k holds generation k; the checker compared each count with the mesh file's.
    EXPECT_EQ(faceCounts(model, "pMesh"), (std::vector<int>{18, 8, 2}));
    EXPECT_EQ(rootCount(model), 1u);
    EXPECT_EQ(childrenOf(model, "p_Root"), std::vector<std::string>{"p"});
}

TEST_F(UnrealLevelOfDetailTest, TheRootAndTheMeshSitAtTheLevelZeroPivotPlusTheGlobalOffset) {
    // The centre bottom of level 0 is (1, 2, 3): a quad at y = 2 over x 0..2, z 2..4.
    Lot lot;
    lot.name = L"p";
    lot.vertices = {0, 2, 2, 2, 2, 2, 2, 2, 4, 0, 2, 4};
    lot.indices = {0, 3, 2, 1};
    lot.counts = {4};
    Lot later = objtest::quad(L"p", 1, 50); // far away: the pivot stays level 0's
    const auto check = exportScene({level(lot, 0, 2), level(later, 1, 2)}, "pivot", [](gnr::AttributeMapBuilder& b) {
        b.setBool(L"exportLod", true);
        const double offset[] = {10, 0, 0};
        b.setFloatArray(L"globalOffset", offset, 3);
    });
    const SceneReadModel& model = check.model;
    ASSERT_NE(actor(model, "p_Root"), nullptr);
    EXPECT_EQ(actor(model, "p_Root")->translation, (std::array<float, 3>{1100, 300, 200}));
    EXPECT_EQ(actor(model, "p")->translation, (std::array<float, 3>{1100, 300, 200}));

    // Level 0's vertices relative to (11, 2, 3), in centimetres with z up.
    const fs::path glb = fs::path(mDir.path()) / "pivot" / model.meshes.at("pMesh").file;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(glb.string(), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    const aiNode* lod0 = scene->mRootNode->FindNode("LOD0");
    ASSERT_NE(lod0, nullptr);
    std::array<float, 3> low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::max()};
    std::array<float, 3> high{-low[0], -low[1], -low[2]};
    for (unsigned m = 0; m < lod0->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[lod0->mMeshes[m]];
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], mesh->mVertices[v][i]);
                high[i] = std::max(high[i], mesh->mVertices[v][i]);
            }
    }
    EXPECT_EQ(low, (std::array<float, 3>{-100, -100, 0}));
    EXPECT_EQ(high, (std::array<float, 3>{100, 100, 0}));
}

TEST_F(UnrealLevelOfDetailTest, LevelZeroPrototypeInstancesBecomeActorsAndLaterOnesNone) {
    {
        SCOPED_TRACE("useInstancing");
        const auto check =
            exportLevels({ruleLevel(COPIES, 0, 2), ruleLevel(COPIES, 1, 2)}, "instances", L"useInstancing");
        const SceneReadModel& model = check.model;
        std::vector<std::string> copies;
        for (const auto& [name, info] : model.actors)
            if (name.rfind("tree", 0) == 0)
                copies.push_back(name);
        EXPECT_EQ(copies.size(), 3u) << "the copies of level 1 make no actors";
        std::vector<std::string> expected = copies;
        expected.push_back("p");
        std::vector<std::string> children = childrenOf(model, "p_Root");
        EXPECT_EQ(children, expected);
        // The merged mesh has the masses of both levels, without the copies.
        EXPECT_EQ(model.meshes.at("pMesh").levels.size(), 2u);
    }
    {
        SCOPED_TRACE("instancingHISM");
        const auto check = exportLevels({ruleLevel(COPIES, 0, 2), ruleLevel(COPIES, 1, 2)}, "hism", L"instancingHISM");
        const SceneReadModel& model = check.model;
        // Named after the base name, not the initial shape.
        ASSERT_NE(actor(model, "Instances_default_name"), nullptr);
        EXPECT_EQ(childrenOf(model, "p_Root"), (std::vector<std::string>{"p", "Instances_default_name"}));
        EXPECT_EQ(childrenOf(model, "Instances_default_name"), std::vector<std::string>{"tree"});
        EXPECT_EQ(actor(model, "tree")->instances.size(), 3u);
    }
}

TEST_F(UnrealLevelOfDetailTest, LevelsWithoutTrianglesMakeNoMergedActorAndTheRootKeepsTheInstanceActors) {
    const auto check =
        exportLevels({ruleLevel(ONE_COPY, 0, 2), ruleLevel(ONE_COPY, 1, 2)}, "notriangles", L"useInstancing");
    const SceneReadModel& model = check.model;
    EXPECT_EQ(actor(model, "p"), nullptr);
    EXPECT_EQ(model.meshes.count("pMesh"), 0u);
    ASSERT_NE(actor(model, "p_Root"), nullptr);
    const std::vector<std::string> children = childrenOf(model, "p_Root");
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(actor(model, children[0])->mesh, "tree");
}

// A later level of prototype instances only: the mesh builder's range error ends that encode call
// before the root actor is made; the level-0 instance actor's metadata is in the scene without its
// actor, which the export reports as a general error.
TEST_F(UnrealLevelOfDetailTest, ALaterLevelWithoutFacesEndsTheCallWithTheRangeErrorAndNoRoot) {
    gnrtest::ScopedLogRecorder log(gnr::LOG_ERROR);
    objtest::RecordingCallbacks callbacks;
    std::vector<std::string> findings;
    const auto check = exportLevels({ruleLevel(COPIES, 0, 2), ruleLevel(ONE_COPY, 1, 2)}, "rangeerror",
                                    L"useInstancing", &findings, &callbacks);
    EXPECT_EQ(mStatus, gnr::STATUS_NOT_ALL_IS_GENERATED) << gnr::getStatusDescription(mStatus);
    ASSERT_EQ(callbacks.errors.size(), 1u);
    EXPECT_EQ(callbacks.errors[0].index, 1u);
    EXPECT_NE(callbacks.errors[0].message.find(L"mesh must contain one face at least"), std::wstring::npos)
        << util::toOSNarrow(callbacks.errors[0].message);
    EXPECT_EQ(actor(check.model, "p_Root"), nullptr);
    EXPECT_EQ(rootCount(check.model), 0u);
    // The dangling metadata: unresolved in the file, logged at finish.
    ASSERT_FALSE(findings.empty());
    for (const std::string& finding : findings)
        EXPECT_NE(finding.find("unresolved metadata actor reference"), std::string::npos) << finding;
    const std::vector<std::wstring> lines = log.lines(gnr::LOG_ERROR);
    const auto header = std::find(lines.begin(), lines.end(), L"Unreal Datasmith general errors:");
    ASSERT_NE(header, lines.end());
    ASSERT_NE(header + 1, lines.end());
    EXPECT_NE((header + 1)->find(L"which is not in the scene"), std::wstring::npos) << util::toOSNarrow(*(header + 1));
}

TEST_F(UnrealLevelOfDetailTest, ASecondLevelZeroStartsOver) {
    const auto check = exportLevels({level(objtest::grid(L"a", 3, 0), 0, 2), level(objtest::grid(L"b", 2, 0), 0, 2),
                                     level(objtest::quad(L"c", 1), 1, 2)},
                                    "restart");
    const SceneReadModel& model = check.model;
    EXPECT_EQ(rootCount(model), 1u);
    ASSERT_NE(actor(model, "b_Root"), nullptr) << "named after the level 0 that started the state";
    EXPECT_EQ(faceCounts(model, "bMesh"), (std::vector<int>{8, 2}));
}

// Levels without "/enc/numLods" (read as 0) or with a count below the level never reach a last
// level: nothing is made for them.
TEST_F(UnrealLevelOfDetailTest, ALevelNeverEqualToTheLastMakesNothing) {
    const Lot noCount =
        withAttributes(objtest::quad(L"a", 1), [](gnr::AttributeMapBuilder& b) { b.setInt(L"/enc/currentLod", 0); });
    const auto check =
        exportLevels({noCount, level(objtest::quad(L"b", 1), 0, 0), level(objtest::quad(L"c", 1), 2, 2)}, "never");
    EXPECT_TRUE(check.model.actors.empty());
    EXPECT_TRUE(check.model.meshes.empty());
}

} // namespace
