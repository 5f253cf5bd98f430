// Exports through gnr::generate of lots whose rule inserts an OBJ asset three times, sets a rule
// attribute on each copy and reports on the rest of the mass, under each instancing value: the
// scene checker and xmllint read the scene folder back (the glTF validator its mesh files, CTest
// com.velk.gnr.unreal_glb_validation).
#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"
#include "UnrealTestSupport.h"

#include "datasmithcheck/SceneChecker.h"
#include "gnr/CacheObject.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/TempDir.h"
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

class UnrealGenerateTest : public ::testing::Test {
protected:
  void SetUp() override {
    objtest::World& world = objtest::World::get();
    ASSERT_TRUE(world.running()) << world.whyNotRunning();
  }

  // A resolve map naming a unit cube OBJ file (named `file`) "asset.cmodel".
  const gnr::ResolveMap* cubeAsset(const std::string& file) {
    const fs::path path = fs::path(mDir.path()) / file;
    std::ofstream(path) << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                           "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n";
    Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
    EXPECT_EQ(files->addEntry(L"asset.cmodel", (L"file:" + path.wstring()).c_str(), true), gnr::STATUS_OK);
    mMaps.emplace_back(files->createResolveMapAndReset());
    return mMaps.back().get();
  }

  // The scene of an export of the lots into a new folder under the options.
  datasmithcheck::CheckResult exportScene(const std::vector<objtest::Lot>& lots, const std::string& folderName,
                                          const unrealtest::OptionEdit& edit) {
    const fs::path folder = fs::path(mDir.path()) / folderName;
    fs::create_directories(folder);
    objtest::RecordingCallbacks callbacks;
    // A cache, so that the copies of the cached asset are instances of one prototype.
    Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    const gnr::Status status = objtest::exportLots(
        lots, &callbacks,
        [&](gnr::AttributeMapBuilder& b) {
          b.setString(L"outputPath", folder.wstring().c_str());
          b.setString(L"metadata", L"all");
          edit(b);
        },
        unreal::ENCODER_ID, cache.get());
    EXPECT_EQ(status, gnr::STATUS_OK) << gnr::getStatusDescription(status);
    const fs::path scene = folder / "default_name.udatasmith";
    EXPECT_EQ(unrealtest::xmllint(scene), 0);
    datasmithcheck::CheckResult check = datasmithcheck::checkScene(scene.string());
    for (const std::string& finding : check.findings)
      ADD_FAILURE() << finding;
    // The mesh files for the glTF validator.
    if (const char* out = std::getenv("GNR_UNREAL_GLB_OUTPUT"))
      for (const auto& entry : fs::directory_iterator(folder / "default_name_Assets"))
        if (entry.path().extension() == ".glb")
          fs::copy_file(entry.path(), fs::path(out) / (folderName + "_" + entry.path().filename().string()),
                        fs::copy_options::overwrite_existing);
    return check;
  }

  gnrtest::TempDir mDir;
  std::vector<Owned<const gnr::ResolveMap>> mMaps;
};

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

const datasmithcheck::ActorInfo* actor(const datasmithcheck::SceneReadModel& model, const std::string& name) {
  const auto found = model.actors.find(name);
  return found == model.actors.end() ? nullptr : &found->second;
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
    const datasmithcheck::CheckResult check = exportScene({objtest::ruleLot(L"lot", RULE, map)}, name,
                                                          [&](gnr::AttributeMapBuilder& b) {
                                                            b.setString(L"instancing", c.instancing);
                                                          });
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
        EXPECT_EQ(model.metadata.at(copy).at("Quarnel_AssetPath"), (fs::path(mDir.path()) / "tree.obj").string());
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
  const auto check = exportScene({objtest::ruleLot(L"X", RULE, map)}, "clash", [](gnr::AttributeMapBuilder& b) {
    b.setString(L"instancing", L"useInstancing");
  });
  ASSERT_EQ(check.model.meshes.size(), 2u);
  EXPECT_EQ(check.model.meshes.count("XMesh"), 1u);
  EXPECT_NE(check.model.actors.at("X").mesh, "XMesh");
  EXPECT_EQ(check.model.meshes.count(check.model.actors.at("X").mesh), 1u);
}

} // namespace
