// Input-space vertices: interpolated rows, their numbering and the rules per column class.
#include "util/poly2d/InputSpaceVertices.h"
#include "util/Vector2.h"
#include "util/Vector3.h"
#include "util/poly2d/EdgeGraph.h"
#include "util/poly2d/PropertyDataBitVector.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

namespace p2 = util::poly2d;
using Id = p2::MultiPolygonVertexIdentifier;
constexpr std::uint32_t U = p2::unknownIndex;

// A weighted sum a * (1 - t) + b * t can miss a by rounding even when a and b are equal, and a
// parameter slightly outside 0 to 1 would extrapolate. Both are ruled out here.
TEST(InputSpaceVertices, InterpolationKeepsEqualValuesExactAndClamps) {
    const util::Vector2<double> p = p2::interpolatePoint({0, 0}, {1, 0}, 0.25);
    EXPECT_EQ(p.x, 0.25);
    EXPECT_EQ(p.y, 0.0);
    // Equal values come back exactly; others stay within their range for any parameter.
    EXPECT_EQ(p2::interpolateValue(0.1, 0.1, 0.7), 0.1);
    for (const double t : {-1e-9, -0.5, 1 + 1e-9, 1.5, 1e300}) {
        const double v = p2::interpolateValue(0.1, 0.3, t);
        EXPECT_GE(v, 0.1) << t;
        EXPECT_LE(v, 0.3) << t;
        // With the ends swapped, the bounds must still be the smaller and the larger value,
        // whatever the argument order.
        const double w = p2::interpolateValue(0.3, 0.1, t);
        EXPECT_GE(w, 0.1) << t;
        EXPECT_LE(w, 0.3) << t;
    }
    // t = 2 would extrapolate z to 1.0; the result stops at the second end's 0.6. x and y are
    // equal at both ends and come back unchanged.
    const util::Vector3<float> n = p2::interpolateVector3f({0, 1, 0.2f}, {0, 1, 0.6f}, 2.0);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_EQ(n.z, 0.6f);
}

// Row k holds position (k, 0), UV (k / 2, 1), normal (0, 0, k), height 10k and a false flag, so
// interpolated values can be worked out by hand. The pointers just give typed access; the columns
// are registered as owned by the set.
struct Fixture {
    p2::InputSpaceVertices vertices;
    p2::PropertyDataVector<util::Vector2<double>>* positions = nullptr;
    p2::PropertyDataVector<util::Vector2<float>>* uvs = nullptr;
    p2::PropertyDataVector<util::Vector3<float>>* normals = nullptr;
    p2::PropertyDataVector<double>* heights = nullptr;
    p2::PropertyDataBitVector* flags = nullptr;

    // Four input rows with the identifiers given.
    explicit Fixture(const Id (&ids)[4]) {
        p2::ColumnSet& rows = vertices.inputRows;
        positions = new p2::PropertyDataVector<util::Vector2<double>>({});
        uvs = new p2::PropertyDataVector<util::Vector2<float>>({});
        normals = new p2::PropertyDataVector<util::Vector3<float>>({});
        heights = new p2::PropertyDataVector<double>(0);
        flags = new p2::PropertyDataBitVector(true);
        rows.addColumn(positions, 1, "position 2D", true);
        rows.addColumn(uvs, 30002, "", true);
        rows.addColumn(normals, 30001, "", true);
        rows.addColumn(heights, 40000, "", true);
        rows.addColumn(flags, 40001, "", true);
        // One resize gives the added columns and vertexIds their four rows, so it has to come
        // before the writes by index below.
        rows.resize(4);
        for (std::uint64_t k = 0; k < 4; ++k) {
            vertices.vertexIds[k] = ids[k];
            (*positions)[k] = {double(k), 0};
            (*uvs)[k] = {float(k) * 0.5f, 1};
            (*normals)[k] = {0, 0, float(k)};
            (*heights)[k] = double(k) * 10;
            // Opposite to the column's default of true, so a later row that reads true can't have
            // been copied from an input row.
            flags->set(k, false);
        }
    }
};

TEST(InputSpaceVertices, RowsAreNumberedWhenAddedAndResolvedInOrder) {
    Fixture f({{0, 0, 1}, {0, 0, 2}, {0, 1, 1}, {1, 0, 2}});
    EXPECT_EQ(f.vertices.addInterpolated(0, 1, 0.25), 4u);
    EXPECT_EQ(f.vertices.addInterpolated(2, 3, 0.5), 5u);
    EXPECT_EQ(f.vertices.addInterpolated(4, 5, 0.5), 6u); // between two pending rows
    // Adding a descriptor hands out a row number; the columns keep their size until
    // resolveInterpolated().
    EXPECT_EQ(f.vertices.inputRows.count(), 4u);
    f.vertices.resolveInterpolated();
    ASSERT_EQ(f.vertices.inputRows.count(), 7u);
    EXPECT_EQ(f.vertices.resolved, 3u);
    EXPECT_EQ((*f.positions)[4], (util::Vector2<double>{0.25, 0}));
    EXPECT_EQ((*f.positions)[5], (util::Vector2<double>{2.5, 0}));
    // Halfway between rows 4 and 5: (0.25 + 2.5) / 2 = 1.375. Those two rows must be filled first,
    // hence the order.
    EXPECT_EQ((*f.positions)[6], (util::Vector2<double>{1.375, 0}));
    // Row 4 lies a quarter of the way from row 0 to row 1: u goes from 0 to 0.5 and gives 0.125,
    // the height goes from 0 to 10 and gives 2.5.
    EXPECT_EQ((*f.uvs)[4], (util::Vector2<float>{0.125f, 1}));
    EXPECT_EQ((*f.normals)[5], (util::Vector3<float>{0, 0, 2.5f}));
    EXPECT_EQ((*f.heights)[4], 2.5);
    for (std::uint64_t row = 4; row < 7; ++row)
        EXPECT_TRUE(f.flags->get(row)) << row; // no rule for bits: the default
    // Later descriptors continue the numbering; resolving twice changes nothing.
    EXPECT_EQ(f.vertices.addInterpolated(1, 2, 0.5), 7u);
    f.vertices.resolveInterpolated();
    f.vertices.resolveInterpolated();
    EXPECT_EQ(f.vertices.inputRows.count(), 8u);
}

TEST(InputSpaceVertices, IdentifiersKeepWhatBothEndsShare) {
    Fixture f({{0, 0, 1}, {0, 0, 2}, {0, 1, 1}, {0, 2, 1}});
    p2::InputSpaceVertices& v = f.vertices;
    v.addInterpolated(0, 1, 0.5); // (0,0,1) + (0,0,2)
    v.addInterpolated(2, 3, 0.5); // (0,1,1) + (0,2,1)
    v.resolveInterpolated();
    // Row 3 changes after row 5 was derived from it. Row 5 still keeps its identifier, as the
    // second resolve handles just the new descriptor.
    v.vertexIds[3] = {1, 0, 2};
    v.addInterpolated(0, 3, 0.5); // (0,0,1) + (1,0,2)
    v.resolveInterpolated();
    const auto same = [](const Id& a, const Id& b) {
        return a.polygon == b.polygon && a.ring == b.ring && a.vertex == b.vertex;
    };
    EXPECT_TRUE(same(v.vertexIds[4], {0, 0, U}));
    // Below the first level that differs, everything is unknown. Both ends have vertex 1 here, but
    // in rings 1 and 2, so the equal number is dropped.
    EXPECT_TRUE(same(v.vertexIds[5], {0, U, U}));
    // The ring number 0 is equal too, but it belongs to different polygons.
    EXPECT_TRUE(same(v.vertexIds[6], {U, U, U}));
    // The descriptor column keeps what was added.
    EXPECT_EQ(v.descriptors[1].a, 2u);
    EXPECT_EQ(v.descriptors[1].b, 3u);
    EXPECT_EQ(v.descriptors[1].t, 0.5);
}

TEST(InputSpaceVertices, MemberColumnsAreRegisteredWithoutOwnership) {
    p2::InputSpaceVertices v;
    ASSERT_EQ(v.inputRows.entries().size(), 1u);
    EXPECT_EQ(v.inputRows.entries()[0].id, 10000u);
    EXPECT_EQ(v.inputRows.entries()[0].name, "input vertex id");
    // vertexIds is a member of the object, so the set must not delete it.
    EXPECT_FALSE(v.inputRows.entries()[0].owned);
    EXPECT_EQ(v.interpolated.entries()[0].id, 10001u);
    EXPECT_EQ(v.interpolated.entries()[0].name, "interpolation desc");
    EXPECT_FALSE(v.interpolated.entries()[0].owned);
    // Resizing the set also grows the member column registered in it, and the new element has the
    // default value.
    v.inputRows.resize(1);
    EXPECT_EQ(v.vertexIds[0].polygon, U);
    v.interpolated.resize(1);
    EXPECT_EQ(v.descriptors[0].a, U);
    // Holds for NaN alone, the value that differs from itself.
    EXPECT_TRUE(v.descriptors[0].t != v.descriptors[0].t);
}

} // namespace

namespace {

// The element records: field order, sizes and default values of their columns.
static_assert(sizeof(util::poly2d::MultiPolygonVertexIdentifier) == 12);
// Two 4-byte indices and a double: 4 + 4 + 8 = 16 with t at offset 8, so there is no padding.
static_assert(sizeof(util::poly2d::InputSpaceVertices::InterpolatedVertexDesc) == 16);
static_assert(offsetof(util::poly2d::InputSpaceVertices::InterpolatedVertexDesc, t) == 8);
static_assert(sizeof(util::poly2d::EdgeGraph::PointConnectivity) == 4);
// An 8-byte angle and four 4-byte indices: 8 + 4 * 4 = 24, with target right after the angle and
// prev in the last four bytes.
static_assert(sizeof(util::poly2d::EdgeGraph::HalfEdgeConnectivity) == 24);
static_assert(offsetof(util::poly2d::EdgeGraph::HalfEdgeConnectivity, target) == 8);
static_assert(offsetof(util::poly2d::EdgeGraph::HalfEdgeConnectivity, prev) == 20);

TEST(PropertyRecords, DefaultsAreUnknownIndicesAndTheQuietNaN) {
    namespace p2 = util::poly2d;
    const p2::MultiPolygonVertexIdentifier id;
    EXPECT_EQ(id.polygon, U);
    EXPECT_EQ(id.ring, U);
    EXPECT_EQ(id.vertex, U);
    const p2::InputSpaceVertices::InterpolatedVertexDesc desc;
    EXPECT_EQ(desc.a, U);
    EXPECT_EQ(desc.b, U);
    // Compared as bits because NaN is unequal to itself, so EXPECT_EQ on the doubles would fail.
    // The bits also pin down which NaN it is.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(desc.t), 0x7FF8000000000000ULL);
    EXPECT_EQ(p2::EdgeGraph::PointConnectivity{}.first, U);
    const p2::EdgeGraph::HalfEdgeConnectivity edge;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(edge.angle), 0x7FF8000000000000ULL);
    EXPECT_EQ(edge.target, U);
    EXPECT_EQ(edge.corner, U);
    EXPECT_EQ(edge.next, U);
    EXPECT_EQ(edge.prev, U);
}

} // namespace
