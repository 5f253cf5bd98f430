/*
 * Runs small generations with a probe registered in the encoder's place and checks how the
 * finalized content of an initial shape is split into node meshes and instance groups. A test
 * hands lots to the fixture's probe(), which swaps the factory, generates, and restores the real
 * factory. The probe's encode fills the content leaf by leaf and copies what it finds into a
 * global list, which probe() then moves out to the test. The tests read that list by position, so
 * the order of the lots matters.
 */
#include "I3SEncoderSupport.h"

#include "common/LeafShapes.h"
#include "scenelayer/GeometryFillers.h"
#include "scenelayer/I3SEncoder.h"
#include "scenelayer/I3SEncoderContext.h"
#include "scenelayer/I3SEncoderInfo.h"
#include "scenelayer/I3sMesh.h"
#include "scenelayer/Layer.h"
#include "scenelayer/MergeableNodeContent.h"
#include "scenelayer/Store.h"

#include "gnr/ResolveMapBuilder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/Material.h"
#include "gnrx/ShapeIterator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace slenc;
using objtest::RecordingCallbacks;
using objtest::World;

// What the probe saw of one initial shape's finalized content.
struct SeenMesh {
    std::set<std::uint64_t> groupIds;
    std::vector<double> opacities; // of every pair
    // Being sets, the colours and textures count distinct values: two pairs of the same red leave
    // one entry.
    std::set<std::vector<double>> diffuseColours;
    std::set<std::wstring> diffuseTextures; // URIs of the valid first diffuse maps
};
// Global because the extension manager creates the probe through its factory, so a test holds no
// encoder object to ask. The outer index is the encode call, the inner one the node mesh.
std::vector<std::vector<SeenMesh>> seenContents;

// The encoder's own fillers and content, finalized in place of being stored and written.
class ProbeEncoder : public I3SEncoder {
public:
    using I3SEncoder::I3SEncoder;

    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override {
        I3SEncoderContext& c = getContext();
        const gnrx::InitialShape& initialShape = common::requireInitialShape(context, initialShapeIndex);
        const LayerSelection selection = c.resolveLayer(initialShape);
        i3s::Layer& layer = *c.layers[selection.layerIndex];
        const auto content = std::make_shared<MergeableNodeContent>(const_cast<gnr::Cache*>(context.getCache()), c,
                                                                    selection.backfaceCulling, layer);
        // The record is moved into the filler below and must be complete before that. The name is
        // only assigned when there is one, as a std::wstring cannot be built from a null pointer.
        InitialShapeRecord record;
        record.index = initialShapeIndex;
        if (const wchar_t* name = initialShape.getName())
            record.name = name;
        record.attributes = initialShape.getAttributeMap();
        PerInitialShapeGeometryFiller filler(content, std::move(record), context, selection.emitReports);
        const auto leaves = gnrx::LeafIterator::create(context, initialShapeIndex);
        for (auto shape = leaves->getNext(); shape; shape = leaves->getNext())
            filler.addShape(shape);
        // Closes the initial shape after its last leaf; the store is set and the meshes are read
        // only after this.
        filler.finishInitialShape(initialShapeIndex);
        content->setStore(layer.getStore().get());
        // Appended even when the content yields no mesh, so that positions still match the encode
        // calls.
        std::vector<SeenMesh>& seen = seenContents.emplace_back();
        for (const i3s::NodeMeshEntry& entry : content->getMeshes()) {
            SeenMesh& mesh = seen.emplace_back();
            for (const auto& [featureId, groups] : entry.mesh->features)
                for (const auto& [groupId, pairs] : groups) {
                    mesh.groupIds.insert(groupId);
                    for (const auto& pair : pairs) {
                        // A pair without material is recorded as -1.0, which equals neither 1.0
                        // nor 0.5 and so fails the opacity checks instead of vanishing from them.
                        mesh.opacities.push_back(pair.material ? pair.material->opacity() : -1.0);
                        if (!pair.material)
                            continue;
                        mesh.diffuseColours.insert(pair.material->diffuseColor());
                        const auto map = pair.material->getTextureArrayItem(L"diffuseMap", 0);
                        if (map && map->isValid())
                            mesh.diffuseTextures.insert(map->getURI() ? map->getURI()->getText() : map->getName());
                    }
                }
        }
    }
    // Keeps the base class from doing its own finishing work, since the probe's results are
    // already in the global list.
    void finish(gnrx::GenerateContext&) override {}
};

class ProbeFactory : public EncoderFactorySingleton<ProbeFactory, ProbeEncoder, i3s::I3SOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

class I3SFeatureContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }

    // The probe's view of each lot's content, one generation with the probe in the encoder's place.
    std::vector<std::vector<SeenMesh>> probe(const std::vector<Lot>& lots) {
        Shapes shapes;
        for (const Lot& lot : lots)
            shapes.add(lot);
        // The move at the end of probe() leaves the list in an unspecified state, so each run
        // clears it first.
        seenContents.clear();
        gnrx::ExtensionManager& manager = *gnrx::ExtensionManager::instance();
        manager.addFactory(ProbeFactory::make<&common::createI3SEncoderInfo>());
        RecordingCallbacks out;
        const gnr::Status status = shapes.generate(&out);
        // Put back before the checks, so that later tests in this process get the real encoder
        // even when an expectation here fails.
        manager.addFactory(i3s::makeEncoderFactory());
        EXPECT_EQ(status, gnr::STATUS_OK);
        EXPECT_TRUE(out.errors.empty());
        return std::move(seenContents);
    }

    // A resolve map naming a one-triangle OBJ file "asset.cmodel", the key the insert rules use.
    const gnr::ResolveMap* objAsset() {
        const fs::path file = dir / "asset.obj";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anything reads it.
        std::ofstream(file) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n";
        Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
        EXPECT_EQ(files->addEntry(L"asset.cmodel", (L"file:" + file.wstring()).c_str(), true), gnr::STATUS_OK);
        // The fixture owns the map; lots carry only the raw pointer, which must stay valid
        // throughout the generation.
        maps.emplace_back(files->createResolveMapAndReset());
        return maps.back().get();
    }

    gnrtest::TempDir dir;
    std::vector<Owned<const gnr::ResolveMap>> maps;
};

Lot lot(const wchar_t* startRule, const gnr::ResolveMap* map = nullptr) {
    Lot l = objtest::quad(L"lot");
    l.startRule = startRule;
    l.resolveMap = map;
    return l;
}

// Union over the node meshes: a group whose pairs are spread over two meshes counts once.
std::set<std::uint64_t> groupsOf(const std::vector<SeenMesh>& meshes) {
    std::set<std::uint64_t> ids;
    for (const SeenMesh& m : meshes)
        ids.insert(m.groupIds.begin(), m.groupIds.end());
    return ids;
}

// Every copy of a cached file asset is an instance group of its own; builtin cubes and the rest of
// the feature share one.
TEST_F(I3SFeatureContentTest, InsertedFileAssetCopiesAreInstanceGroupsOfTheirOwn) {
    const auto seen = probe({lot(L"Default$AssetCopies", objAsset()), lot(L"Default$CubeCopies")});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(groupsOf(seen[0]).size(), 4u);
    const auto cubes = groupsOf(seen[1]);
    ASSERT_EQ(cubes.size(), 1u);
    // The first lot uses up four ids, so the next one handed out is 4; swapping the two lots would
    // change this number.
    EXPECT_EQ(*cubes.begin(), 4u) << "the layer's counter moves on over the initial shapes";
}

// Node meshes split on transparency (opaque first), not on the diffuse colour.
TEST_F(I3SFeatureContentTest, TransparencySeparatesNodeMeshesAndColourDoesNot) {
    const auto seen = probe({lot(L"Default$Opacities"), lot(L"Default$Colours")});
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_EQ(seen[0].size(), 2u);
    // Without this check an empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(seen[0][0].opacities.empty());
    for (const double opacity : seen[0][0].opacities)
        EXPECT_EQ(opacity, 1.0);
    ASSERT_FALSE(seen[0][1].opacities.empty());
    for (const double opacity : seen[0][1].opacities)
        EXPECT_EQ(opacity, 0.5);
    ASSERT_EQ(seen[1].size(), 1u);
    // Both colours must turn up in the single mesh, which shows that they were merged and that
    // neither was lost.
    EXPECT_EQ(seen[1][0].diffuseColours, (std::set<std::vector<double>>{{1, 0, 0}, {0, 0, 1}}));
}

// Two diffuse textures of one pixel format (JPEG, RGB) do not separate node meshes either.
TEST_F(I3SFeatureContentTest, DiffuseTexturesOfOnePixelFormatShareANodeMesh) {
    maps.push_back(jpegMap(dir.path(), {L"a.jpg", L"b.jpg"}));
    const auto seen = probe({lot(L"Default$Textures", maps.back().get())});
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].size(), 1u);
    EXPECT_EQ(seen[0][0].diffuseTextures.size(), 2u);
}

} // namespace
