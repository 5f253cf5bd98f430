// Finalized instances as points objects, common mesh groups and instance transforms.
#include "AlembicInstanceGroups.h"
#include "AlembicArchiveSupport.h"
#include "AlembicEncoderState.h"

#include "abcw/Archive.h"
#include "abcw/Schemas.h"
#include "gnrx/Geometry.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/Reports.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace abctest;

// Fills the instances' data as the preparator does.
struct Preparator : gnrx::EncodePreparator {
    using EncodePreparator::getBase;
};

// A mesh of the faces (vertex index lists) over the positions.
std::shared_ptr<gnrx::Mesh> meshOf(const std::vector<double>& positions,
                                   const std::vector<std::vector<std::uint32_t>>& faces) {
    gnrx::MeshBuilder builder;
    builder.setName(L"m");
    builder.addVertexCoords(positions);
    for (const auto& f : faces)
        builder.addFace(f, {}, 0, {}, {});
    return builder.createShared();
}

// Builds an instance as if it were already finalized: its meshes in the given order, a name, a
// report object and a prototype index. A prototype of -1 makes the instance stand for itself; 0 or
// more refers to another instance by its index in the list.
alembic::Instance instance(const std::vector<std::shared_ptr<gnrx::Mesh>>& meshes, const std::wstring& name,
                           const std::shared_ptr<gnrx::Reports>& reports, std::int32_t prototype, double dx = 0) {
    alembic::Instance result;
    // getBase gives a reference into result, so each assignment below fills the instance that is
    // returned.
    auto& base = Preparator::getBase(result);
    gnrx::GeometryBuilder geometry;
    for (const auto& mesh : meshes)
        geometry.addMesh(mesh);
    base.mGeometry = geometry.createSharedAndReset();
    base.mTransformation = gnrx::EncodePreparator::IDENTITY;
    // Element 12 is the x translation of the 16-element matrix. The test finds the same number at
    // index 12 of the written .vals.
    base.mTransformation[12] = dx;
    base.mShapeName = std::make_shared<std::wstring>(name);
    base.mPrototypeIndex = prototype;
    base.mReports = reports;
    return result;
}

// A unit square in the plane y = 0. The faces over it run 0, 3, 2, 1, which makes their normal
// point along +y.
const std::vector<double> QUAD{0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};

TEST(AlembicInstanceGroups, PointsCommonGroupsAndInstanceTransforms) {
    auto shared = std::make_shared<gnrx::Reports>();
    // One report named h with the value 3. Instances a and b hold this same pointer, which is what
    // puts their quads into one group.
    shared->floats.emplace_back(std::make_shared<const std::wstring>(L"h"), 3);
    auto other = std::make_shared<gnrx::Reports>();
    // A first face of one vertex makes points of the whole mesh; each face gives its first vertex.
    const auto dots = meshOf({5, 0, 5, 0, 0, 0, 1, 0, 0, 1, 0, 1}, {{0}, {1, 2, 3}});
    // a brings points and a quad, b only a quad, c a quad under another report object. The last
    // two refer to instance 0 and differ only in their x offset, 10 and 20.
    const std::vector<alembic::Instance> instances{
        instance({dots, meshOf(QUAD, {{0, 3, 2, 1}})}, L"a", shared, -1),
        instance({meshOf(QUAD, {{0, 3, 2, 1}})}, L"b", shared, -1),
        instance({meshOf(QUAD, {{0, 3, 2, 1}})}, L"c", other, -1),
        instance({meshOf(QUAD, {{0, 3, 2, 1}})}, L"copy", nullptr, 0, 10),
        instance({meshOf(QUAD, {{0, 3, 2, 1}})}, L"copy", nullptr, 0, 20),
    };
    AlembicEncoderState state(nullptr);
    state.shapesNamespace = state.namePreparator.newNamespace();
    state.materialsNamespace = state.namePreparator.newNamespace();
    state.writeLog = true;
    std::stringstream stream;
    {
        // The archive lives in its own scope and is closed before the stream is read, since the
        // bytes are complete only then.
        abcw::Archive archive(stream);
        abcw::Xform shape = abcw::Xform::create(archive.top(), "shape");
        alembic::writeInstanceGroups(state, shape, instances);
        ASSERT_TRUE(archive.close());
    }
    const std::string text = stream.str();
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    keep(bytes);
    const abcr::Archive archive = abcr::read(bytes);
    const abcr::Object& shape = archive.top.children.at(0);
    // Points, then the common groups (one per report object), then one transform per instance.
    ASSERT_EQ(shape.children.size(), 5u);
    EXPECT_EQ(shape.children[0].name, "a");
    EXPECT_NE(shape.children[0].metadata.find("AbcGeom_Points_v1"), std::string::npos);
    // Two points come out of four vertices: face {0} gives (5, 0, 5) and face {1, 2, 3} gives its
    // first vertex, (0, 0, 0).
    EXPECT_EQ(valuesOf<float>(*propertyAt(shape.children[0], ".geom/P")), (std::vector<float>{5, 0, 5, 0, 0, 0}));
    EXPECT_EQ(valuesOf<double>(*propertyAt(shape.children[0], ".geom/.userProperties/h")), std::vector<double>{3});
    const abcr::Object& common = shape.children[1];
    // The points object already holds the name a among these siblings, so the group that starts
    // with a's quad gets a suffix.
    EXPECT_EQ(common.name, "a_1");
    ASSERT_EQ(common.children.size(), 1u);
    EXPECT_EQ(common.children[0].name, "mesh_material");
    EXPECT_EQ(valuesOf<std::int32_t>(*propertyAt(common.children[0], ".geom/.faceCounts")),
              (std::vector<std::int32_t>{4, 4}))
        << "a's and b's quads, one report object";
    // On a mesh the report sits one level deeper, in a reports compound, than on the points object
    // above.
    EXPECT_NE(propertyAt(common.children[0], ".geom/.userProperties/reports/h"), nullptr);
    // c has the same quad as a and b, yet stays apart because its report object is a different
    // one.
    EXPECT_EQ(shape.children[2].name, "c");
    for (std::size_t i : {3u, 4u}) {
        const abcr::Object& copy = shape.children[i];
        EXPECT_EQ(valuesOf<std::uint8_t>(*propertyAt(copy, ".xform/.ops")), std::vector<std::uint8_t>{0x30});
        EXPECT_EQ(valuesOf<double>(*propertyAt(copy, ".xform/.vals")).at(12), i == 3 ? 10.0 : 20.0);
        ASSERT_EQ(copy.children.size(), 1u);
        // rfind with position 0 tests for a prefix: the mesh name has to begin with the name its
        // own transform was given, whatever follows the material part.
        EXPECT_EQ(copy.children[0].name.rfind("mesh_" + copy.name + "_material", 0), 0u) << copy.children[0].name;
    }
    // Both copies came in under one name, and siblings in an archive need distinct ones.
    EXPECT_NE(shape.children[3].name, shape.children[4].name);
    // Polygon meshes only in the statistics: a's and b's quads (one group), c's, the two copies.
    EXPECT_EQ(state.meshPolygonCounts, (std::vector<std::int32_t>{1, 1, 1, 1, 1}));
}

} // namespace
