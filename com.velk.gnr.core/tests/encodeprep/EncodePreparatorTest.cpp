/*
 * Checks the public face of the encode preparator: the option set for a fetch, the numbering of
 * pseudo shape IDs, the result objects and a fetch with nothing added. The options are plain
 * values with chained setters, where two setters can act on one stored choice. Results are
 * normally written by the preparator only, so a small subclass uses its protected access to fill
 * one, and the tests then read, copy and move it. No shapes are added here, so neither merging nor
 * instancing takes place.
 */
#include "gnrx/EncodePreparator.h"

#include "encodeprep/EncodePreparatorImpl.h"

#include "gnrx/BoundingBox.h"
#include "gnrx/Reports.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using gnrx::EncodePreparator;
using Flags = gnrx::EncodePreparator::PreparationFlags;

TEST(PreparationFlagsTest, Defaults) {
    const Flags f;
    EXPECT_FALSE(f.instancing());
    EXPECT_EQ(f.meshMerging(), gnrx::MeshMerging::MERGE_BY_MATERIAL);
    EXPECT_TRUE(f.mergeByMaterial());
    EXPECT_FALSE(f.cutoutTextures());
    EXPECT_FALSE(f.createTextureAtlases());
    EXPECT_FALSE(f.atlasRepeatingTextures());
    // The value is an exponent of two: 11 stands for atlas sides of up to 2^11 = 2048.
    EXPECT_EQ(f.maxAtlasDim(), 11);
    EXPECT_TRUE(f.atlasAddWrapBorder());
    EXPECT_FALSE(f.forceAtlasing());
    EXPECT_EQ(f.maxTexSize(), 0u);
    EXPECT_FALSE(f.triangulate());
    EXPECT_FALSE(f.determineMeshProperties());
    EXPECT_TRUE(f.mergeVertices());
    EXPECT_TRUE(f.cleanupVertexNormals());
    EXPECT_TRUE(f.cleanupUVs());
    EXPECT_EQ(f.processVertexNormals(), gnrx::VertexNormalProcessor::PASS);
    EXPECT_EQ(f.processHoles(), gnrx::HoleProcessor::PASS);
    EXPECT_EQ(f.indexSharing(), Flags::INDICES_SEPARATE);
    // Exact comparison works because both sides are the same float literal; a double 0.001 would
    // not be equal.
    EXPECT_EQ(f.mergeToleranceVertices(), 0.001f);
    EXPECT_EQ(f.mergeToleranceNormals(), 0.001f);
    EXPECT_EQ(f.mergeToleranceUVs(), 0.0001f);
    EXPECT_EQ(f.offset()[0], 0.0);
    EXPECT_EQ(f.offset()[1], 0.0);
    EXPECT_EQ(f.offset()[2], 0.0);
}

TEST(PreparationFlagsTest, ChainedSettersAliasesAndCopies) {
    Flags f;
    // Each setter returns the flags themselves, which is what allows the chain.
    f.mergeByMaterial(false).triangulate(true).maxAtlasDim(9).offset(1.0, 2.0, 3.0);
    EXPECT_EQ(f.meshMerging(), gnrx::MeshMerging::NONE);
    EXPECT_TRUE(f.triangulate());
    EXPECT_EQ(f.maxAtlasDim(), 9);
    f.meshMerging(gnrx::MeshMerging::MERGE_ALL);
    // mergeByMaterial has no state of its own but reads and writes the merging mode. It is true
    // for MERGE_BY_MATERIAL alone, so MERGE_ALL reads as false.
    EXPECT_FALSE(f.mergeByMaterial());
    f.mergeByMaterial(true);
    EXPECT_EQ(f.meshMerging(), gnrx::MeshMerging::MERGE_BY_MATERIAL);

    const double xyz[3] = {4.0, 5.0, 6.0};
    Flags g;
    g = f;
    g.offset(xyz).indexSharing(Flags::INDICES_SAME_FOR_ALL_VERTEX_ATTRIBUTES);
    EXPECT_EQ(f.offset()[2], 3.0); // the copy has its own offset
    EXPECT_EQ(g.offset()[0], 4.0);
    Flags h;
    h = std::move(g);
    EXPECT_EQ(h.offset()[1], 5.0);
    EXPECT_EQ(h.indexSharing(), 7);
    // Set on f at the start, so it has survived a copy to g and a move to h.
    EXPECT_TRUE(h.triangulate());
}

TEST(EncodePreparatorTest, PseudoShapeIds) {
    // The ID is 0xFFFFFFFE minus the index. 0xFFFFFFFF is left out because it means "no shape ID",
    // and the largest index tested comes down to 0.
    EXPECT_EQ(EncodePreparator::getInitialShapePseudoShapeId(0), 0xFFFFFFFEu);
    EXPECT_EQ(EncodePreparator::getInitialShapePseudoShapeId(1), 0xFFFFFFFDu);
    EXPECT_EQ(EncodePreparator::getInitialShapePseudoShapeId(2), 0xFFFFFFFCu);
    EXPECT_EQ(EncodePreparator::getInitialShapePseudoShapeId(0xFFFFFFFE), 0u);
}

// The preparator's write access to a result, as a subclass sees it.
struct ResultWriter : EncodePreparator {
    static void fill(FinalizedInstance& instance) {
        FinalizedInstanceBase& base = getBase(instance);
        base.mShapeName = std::make_shared<std::wstring>(L"Building");
        // One value for each mesh, with bit 1 for convex and bit 2 for planar: mesh 0 has 3 and is
        // both, mesh 1 has 2 and is planar only.
        base.mMeshProperties = {3, 2};
        base.mShapeId = 7;
        base.mReports = std::make_shared<gnrx::Reports>();
    }
};

TEST(FinalizedInstanceTest, DefaultsAndWrittenValues) {
    EXPECT_EQ(EncodePreparator::FinalizedInstance::NO_INITIAL_SHAPE_INDEX, 0xFFFFFFFFu);
    EXPECT_EQ(EncodePreparator::FinalizedInstance::NO_SHAPE_ID, 0xFFFFFFFFu);
    EXPECT_EQ(EncodePreparator::FinalizedInstance::NO_PROTOTYPE_INDEX, -1);

    EncodePreparator::FinalizedInstance empty;
    EXPECT_EQ(empty.getGeometry(), nullptr);
    EXPECT_TRUE(empty.getTransformation().empty());
    EXPECT_TRUE(empty.getMaterials().empty());
    // A name that was never set reads as an empty string.
    EXPECT_EQ(empty.getShapeName(), L"");
    EXPECT_EQ(empty.getInitialShapeName(), L"");
    EXPECT_FALSE(empty.allMeshFacesConvex(0));
    EXPECT_FALSE(empty.allMeshFacesPlanar(0));
    EXPECT_EQ(empty.getReports(), nullptr);

    EncodePreparator::FinalizedInstance written;
    ResultWriter::fill(written);
    const EncodePreparator::FinalizedInstance copy = written;
    EXPECT_EQ(copy.getShapeName(), L"Building");
    EXPECT_EQ(copy.getReports(), written.getReports()); // shared, not copied
    EXPECT_TRUE(copy.allMeshFacesConvex(0));
    EXPECT_TRUE(copy.allMeshFacesPlanar(0));
    EXPECT_FALSE(copy.allMeshFacesConvex(1));
    EXPECT_TRUE(copy.allMeshFacesPlanar(1));
    // There are properties for two meshes only; an index past the end gives false, as it does for
    // the empty instance above.
    EXPECT_FALSE(copy.allMeshFacesPlanar(2));
    EXPECT_EQ(copy.getShapeId(), 7u);
    const EncodePreparator::FinalizedInstance moved = std::move(written);
    EXPECT_EQ(moved.getShapeName(), L"Building");
}

TEST(EncodePreparatorTest, CreateAndAnEmptyFetch) {
    gnrx::DefaultNamePreparator names;
    const auto preparator = EncodePreparator::create(true, names, names.newNamespace(), names.newNamespace());
    ASSERT_NE(preparator, nullptr);
    std::vector<EncodePreparator::FinalizedInstance> out(1);
    preparator->fetchFinalizedInstances(out, Flags(), nullptr);
    EXPECT_EQ(out.size(), 1u); // elements already in the list stay
    gnrx::BoundingBox box;
    // The box is filled first, to show that getBoundingBox replaces the contents and does not add
    // to them.
    box.add(1.0, 2.0, 3.0);
    preparator->getBoundingBox(box);
    EXPECT_FALSE(box.isModified());
    EXPECT_EQ(preparator->getTotal(false), 0u);
    EXPECT_EQ(preparator->getTotal(true), 0u);
}

} // namespace
