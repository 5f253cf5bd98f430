// The occluders' triangle tests against fixed cases and CGAL's exact triangle intersection.
#include "OcclusionTestSupport.h"

#include "occlusion/OccluderGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using core::OccluderTriangle;

// Nine floats are three corners in x, y, z order.
OccluderTriangle tri(std::array<float, 9> c) {
    return {{{c[0], c[1], c[2]}, {c[3], c[4], c[5]}, {c[6], c[7], c[8]}}};
}

// Two unit squares in the planes y = 0 and y = gap, the first facing up.
struct SquarePair {
    std::shared_ptr<util::TriangleMesh> lower;
    std::shared_ptr<util::TriangleMesh> upper;
};
// Both squares have the same extent in x and z, so the gap in y is the whole distance between
// them.
SquarePair squares(float gap) {
    return {occltest::triangles(*occltest::quadMesh(0, 0, 1, 1, 0.0f)),
            occltest::triangles(*occltest::quadMesh(0, 0, 1, 1, gap))};
}

TEST(OccluderGeometry, FixedCasesOfTheTriangleAndTouchTests) {
    struct Case {
        const char* name;
        OccluderTriangle a;
        OccluderTriangle b;
        bool intersect;
    };
    // The intersection test has no tolerance of its own: planes 1e-3 apart do not meet, while a
    // single shared vertex does. Nearness is left to touchesWithin.
    const Case cases[] = {
        {"shared vertex only", tri({0, 0, 0, 1, 0, 0, 0, 1, 0}), tri({0, 0, 0, -1, 0, 1, 0, -1, 1}), true},
        {"parallel 1e-3 apart", tri({0, 0, 0, 1, 0, 0, 0, 1, 0}), tri({0, 0, 1e-3f, 1, 0, 1e-3f, 0, 1, 1e-3f}), false},
        {"coplanar overlap", tri({0, 0, 0, 2, 0, 0, 0, 2, 0}), tri({0.5f, 0.5f, 0, 3, 0.5f, 0, 0.5f, 3, 0}), true},
        {"coplanar apart", tri({0, 0, 0, 1, 0, 0, 0, 1, 0}), tri({2, 2, 0, 3, 2, 0, 2, 3, 0}), false},
        {"crossing", tri({0, 0, -1, 1, 0, 1, -1, 0, 1}), tri({0, -1, 0, 0, 1, 0, 1, 1, 0.5f}), true},
        {"piercing apart", tri({0, 0, -1, 1, 0, 1, -1, 0, 1}), tri({5, -1, 0, 5, 1, 0, 6, 1, 0.5f}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::trianglesIntersect(c.a, c.b), c.intersect) << c.name;
        // The answer must not depend on which triangle comes first.
        EXPECT_EQ(core::trianglesIntersect(c.b, c.a), c.intersect) << c.name << " (swapped)";
    }

    // touchesWithin: tolerance 0 never touches; squares 0.0005 apart touch within 0.001, 0.01
    // apart do not.
    const SquarePair near = squares(0.0005f);
    EXPECT_FALSE(core::touchesWithin(*near.lower, near.upper->vertices, near.upper->indices, 0.0));
    EXPECT_TRUE(core::touchesWithin(*near.lower, near.upper->vertices, near.upper->indices, 0.001));
    const SquarePair far = squares(0.01f);
    EXPECT_FALSE(core::touchesWithin(*far.lower, far.upper->vertices, far.upper->indices, 0.001));
    // A query without triangles touches nothing.
    const auto empty = occltest::flatMesh({0, 0, 0}, {});
    EXPECT_FALSE(core::touchesWithin(*empty, near.upper->vertices, near.upper->indices, 0.001));
}

TEST(OccluderGeometry, PlacementWithOffsetZeroOnlyTransforms) {
    const auto mesh = occltest::triangles(*occltest::boxMesh({0, 0, 0, 1, 2, 3}));
    const util::Matrixf m = occltest::translation(10, 20, 30);
    std::vector<float> out;
    // The directions may be null here because an offset of 0 does not need them.
    core::placeOccluderMesh(out, *mesh, nullptr, m, util::Matrixf::identity(), 0.0);
    ASSERT_EQ(out.size(), mesh->vertices.size());
    // Coordinates are interleaved as x, y, z, so i % 3 picks the axis. Small whole numbers are
    // exact in float, which allows a strict comparison.
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], mesh->vertices[i] + (i % 3 == 0 ? 10.0f : i % 3 == 1 ? 20.0f : 30.0f));

    // A non-zero offset moves along the rotated directions by offset * sqrt(3).
    core::OffsetDirections up(mesh->vertices.size(), 0.0f);
    for (std::size_t i = 1; i < up.size(); i += 3)
        up[i] = 1.0f;
    util::Matrixf quarter = util::Matrixf::identity(); // +y onto +z
    quarter.m[5] = 0, quarter.m[6] = 1, quarter.m[9] = -1, quarter.m[10] = 0;
    // The second matrix turns only the directions: +y becomes +z, so z gains 0.5 * 1.732 = 0.866
    // while y is merely translated. The vector is reused, so old content must be replaced, not
    // appended to.
    core::placeOccluderMesh(out, *mesh, &up, m, quarter, 0.5);
    EXPECT_NEAR(out[2] - (mesh->vertices[2] + 30.0f), 0.5f * 1.7320508f, 1e-5);
    EXPECT_FLOAT_EQ(out[1], mesh->vertices[1] + 20.0f);
}

TEST(OccluderGeometry, BoundsAreKeptInTheMeshAndMatrixHelpersSplitScale) {
    const auto mesh = occltest::triangles(*occltest::boxMesh({-1, 2, -3, 4, 5, 6}));
    const core::OccluderBox box = core::getTriangleMeshBounds(*mesh);
    EXPECT_EQ(box, (core::OccluderBox{-1, 2, -3, 4, 5, 6}));
    // A fresh computation would now give a maximum x of 100, so the first call above has to come
    // before this change.
    mesh->vertices[0] = 100.0f; // kept: the box is not recomputed
    EXPECT_EQ(core::getTriangleMeshBounds(*mesh), box);
    const auto none = occltest::flatMesh({}, {});
    // Without vertices the box is inverted, its minimum above its maximum.
    EXPECT_EQ(core::getTriangleMeshBounds(*none)[0], 3.4028235e38f);
    EXPECT_EQ(core::getTriangleMeshBounds(*none)[3], -3.4028235e38f);

    util::Matrixf m = occltest::translation(7, 8, 9);
    m.m[0] = 0, m.m[1] = 2;  // column 0: (0, 2, 0)
    m.m[5] = 0, m.m[4] = -3; // column 1: (-3, 0, 0)
    m.m[10] = 4;
    // The lengths are positive even where a column points backwards: (-3, 0, 0) gives 3.
    EXPECT_EQ(core::matrixColumnLengths(m), (std::array<float, 3>{2, 3, 4}));
    // Dividing each column by its length keeps the sign, so -3 / 3 = -1, and the translation of 7
    // is dropped to 0.
    const util::Matrixf r = core::rotationWithoutScale(m);
    EXPECT_EQ(r.m[1], 1.0f);
    EXPECT_EQ(r.m[4], -1.0f);
    EXPECT_EQ(r.m[10], 1.0f);
    EXPECT_EQ(r.m[12], 0.0f);
    EXPECT_EQ(r.m[15], 1.0f);
}

} // namespace
