/*
 * Checks that `setPivot` moves a shape's pivot to a chosen corner of its scope box and turns the
 * axes without moving the geometry. The tests build a shape, record where its vertices and trim
 * corners lie, call the operation, then map the new state back to the same space and compare.
 * `AXES` gives the expected axes independently of the operation. Smaller tests then pin exact
 * numbers for corners 0 and 1, the wrapping of corner numbers and a flat shape.
 */
#include "util/mesh/FaceNormals.h"
#include "util/tests/mesh/MeshTestSupport.h"

#include "operations/scope/SetPivot.h"
#include "shape/Shape.h"

#include "util/Geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

using core::Shape;
using meshtest::expectNear;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixd;
using util::Matrixf;
using util::Mesh;
using util::Vector3f;

// An asymmetric solid (a mirror or a swapped axis moves its vertices), not filling its box.
GeometryPtr wedge() {
    // The extents 1, 2 and 3 all differ, so exchanging two axes cannot give the same vertices
    // back.
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {0.5f, 0.25f, 0.2f}};
    std::vector<Mesh::Polygon> faces{
        Mesh::Polygon(std::vector<std::uint32_t>{0, 2, 1}), Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 3}),
        Mesh::Polygon(std::vector<std::uint32_t>{0, 3, 2}), Mesh::Polygon(std::vector<std::uint32_t>{1, 2, 4, 3})};
    auto mesh = std::make_unique<Mesh>("wedge", v, faces);
    util::mesh::updateFaceNormals(*mesh);
    return GeometryPtr(new Geometry("wedge", std::move(mesh)));
}

// Takes each vertex through the shape's geometry transform in stored order, so results from before
// and after a call can be compared index by index.
std::vector<Vector3f> objectVertices(const Shape& s) {
    Matrixd m = Matrixd::identity();
    s.getGeometryTrafo(m);
    std::vector<Vector3f> out;
    for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i) {
        for (const Vector3f& v : s.geometry->getMesh(i).vertices) {
            out.push_back(Vector3f{float(m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z + m.m[12]),
                                   float(m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z + m.m[13]),
                                   float(m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z + m.m[14])});
        }
    }
    return out;
}

// Trim corners are stored in pivot coordinates, so only the pivot transform applies. `setPivot`
// has to re-express them, or they would travel with the pivot.
std::vector<Vector3f> objectTrimCorners(const Shape& s) {
    Matrixf p;
    s.getPivotTrafo(p);
    std::vector<Vector3f> out;
    for (const auto& t : s.trimPlanes) {
        for (const Vector3f& v : t->vertices) {
            Vector3f r;
            Matrixf::transformPoint(p, v, r);
            out.push_back(r);
        }
    }
    return out;
}

// Matrices are column-major: column c starts at element 4 * c and is the image of axis c. In the
// scope matrix its length is the scope size along that axis.
Vector3f column(const Matrixf& m, int c) {
    return Vector3f{m.m[4 * c], m.m[4 * c + 1], m.m[4 * c + 2]};
}

// The tables of new axes (1 X, 2 Y, 3 Z, negative: reversed), as the operation documents them.
constexpr int AXES[3][8][3] = {
    {{1, 2, 3}, {3, 2, -1}, {-1, 2, -3}, {-3, 2, 1}, {3, -2, 1}, {-1, -2, 3}, {-3, -2, -1}, {1, -2, -3}},
    {{3, 1, 2}, {-1, 3, 2}, {-3, -1, 2}, {1, -3, 2}, {1, 3, -2}, {3, -1, -2}, {-1, -3, -2}, {-3, 1, -2}},
    {{2, 3, 1}, {2, -1, 3}, {2, -3, -1}, {2, 1, -3}, {-2, 1, 3}, {-2, 3, -1}, {-2, -1, -3}, {-2, -3, 1}},
};

// Sizes 2, 3 and 4 differ so that a permuted size shows up, and pivot and scope are both rotated
// and shifted so that neither can be ignored.
Shape placedShape(bool specialFitBox) {
    Shape s;
    s.setGeometry(wedge());
    s.pivotPosition = Vector3f{3, -1, 2};
    s.pivotRotation = Vector3f{10, 25, -40};
    s.scopeTranslation = Vector3f{0.5f, 1.5f, -0.25f};
    s.scopeRotation = Vector3f{-15, 30, 5};
    s.scopeSize = Vector3f{2, 3, 4};
    if (specialFitBox)
        Geometry::setFitBox(s.geometry, {0.5f, 0.8f, 1.0f}, {0.25f, 0.1f, 0.0f});
    const std::vector<Vector3f> corners{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    s.trimPlanes.push_back(std::make_shared<util::TrimPlane>("t", corners[0], corners[1], corners,
                                                             Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2, 3})));
    return s;
}

// Runs all 48 combinations of fit box, orientation and corner, each on a fresh shape because the
// call changes its input.
TEST(ShapePivotTest, EveryCornerAndOrientationKeepsTheGeometryInPlace) {
    for (bool specialFitBox : {false, true}) {
        for (int orientation = 1; orientation <= 3; ++orientation) {
            for (int corner = 0; corner < 8; ++corner) {
                SCOPED_TRACE("fit box " + std::to_string(specialFitBox) + ", orientation " +
                             std::to_string(orientation) + ", corner " + std::to_string(corner));
                Shape s = placedShape(specialFitBox);
                // Everything from the old state is read before the call, which overwrites pivot,
                // scope and size.
                Matrixf oldScope;
                s.getScopeToWorldTrafo(oldScope);
                Vector3f centre;
                // The scope matrix maps the unit cube onto the box, so its middle lands on the box
                // centre.
                Matrixf::transformPoint(oldScope, Vector3f{0.5f, 0.5f, 0.5f}, centre);
                const std::vector<Vector3f> before = objectVertices(s);
                const std::vector<Vector3f> trimBefore = objectTrimCorners(s);
                const Vector3f oldSize = s.scopeSize;

                core::ops::setPivot(s, static_cast<core::ops::PivotOrientation>(orientation), corner);

                const std::vector<Vector3f> after = objectVertices(s);
                ASSERT_EQ(after.size(), before.size());
                for (std::size_t i = 0; i < before.size(); ++i)
                    expectNear(after[i], before[i], 1e-5f * 4.0f); // 1e-5 of the largest extent
                const std::vector<Vector3f> trimAfter = objectTrimCorners(s);
                for (std::size_t i = 0; i < trimBefore.size(); ++i)
                    expectNear(trimAfter[i], trimBefore[i], 1e-4f);

                // Zero tolerance: the pivot must absorb the old scope offset and rotation
                // completely, with no rounding residue.
                expectNear(s.scopeTranslation, Vector3f{0, 0, 0}, 0.0f);
                expectNear(s.scopeRotation, Vector3f{0, 0, 0}, 0.0f);
                Matrixf pivot;
                s.getPivotTrafo(pivot);
                const float oldSizes[3] = {oldSize.x, oldSize.y, oldSize.z};
                const float newSizes[3] = {s.scopeSize.x, s.scopeSize.y, s.scopeSize.z};
                Vector3f axes[3];
                for (int i = 0; i < 3; ++i) {
                    const int code = AXES[orientation - 1][corner][i];
                    const int j = std::abs(code) - 1;
                    // For orientation 1, corner 1 the codes are 3, 2, -1. New x is old column 2
                    // divided by 4, with size 4; new z is old column 0 divided by 2 and negated,
                    // with size 2.
                    Vector3f expected = column(oldScope, j);
                    const float len = oldSizes[j];
                    expected = Vector3f{expected.x / len, expected.y / len, expected.z / len};
                    if (code < 0)
                        expected = Vector3f{-expected.x, -expected.y, -expected.z};
                    axes[i] = column(pivot, i);
                    expectNear(axes[i], expected, 1e-4f);
                    EXPECT_NEAR(newSizes[i], oldSizes[j], 1e-6f);
                    EXPECT_GE(newSizes[i], 0.0f);
                    // Each new axis points from the pivot into the box.
                    const Vector3f toCentre{centre.x - s.pivotPosition.x, centre.y - s.pivotPosition.y,
                                            centre.z - s.pivotPosition.z};
                    // From a corner, the centre lies half the new size along each axis, 1, 1.5 or
                    // 2 here. An axis pointing out of the box would make this negative.
                    EXPECT_GT(Vector3f::dot(toCentre, axes[i]), 0.1f);
                }
                Vector3f z;
                // x cross y gives z only in a right-handed frame; a mirrored one would give about
                // -1, which no rotation can represent.
                Vector3f::cross(z, axes[0], axes[1]);
                EXPECT_GT(Vector3f::dot(z, axes[2]), 0.99f);
            }
        }
    }
}

TEST(ShapePivotTest, CornerZeroMovesThePivotOntoTheScopeOrigin) {
    Shape s;
    s.setGeometry(wedge());
    s.scopeTranslation = Vector3f{1, 2, 3};
    s.scopeSize = Vector3f{2, 3, 4};
    const Geometry* before = s.geometry.get();
    core::ops::setPivot(s, core::ops::PivotOrientation::XYZ, 0);
    expectNear(s.pivotPosition, Vector3f{1, 2, 3}, 1e-6f);
    expectNear(s.pivotRotation, Vector3f{0, 0, 0}, 1e-6f);
    expectNear(s.scopeTranslation, Vector3f{0, 0, 0}, 0.0f);
    expectNear(s.scopeSize, Vector3f{2, 3, 4}, 1e-6f);
    EXPECT_TRUE(Geometry::hasDefaultFitBox(s.geometry));
    EXPECT_NE(s.geometry.get(), before); // re-expressed in the new pivot frame, not changed in place
}

// Corner 1 has the codes 3, 2, -1: new z runs along old -x, so the pivot must sit at the far x end
// for the box to lie ahead of it.
TEST(ShapePivotTest, CornerOneTurnsTheAxes) {
    Shape s;
    s.setGeometry(wedge());
    core::ops::setPivot(s, core::ops::PivotOrientation::XYZ, 1);
    expectNear(s.pivotPosition, Vector3f{1, 0, 0}, 1e-6f);
    Matrixf pivot;
    s.getPivotTrafo(pivot);
    expectNear(column(pivot, 0), Vector3f{0, 0, 1}, 1e-6f);
    expectNear(column(pivot, 1), Vector3f{0, 1, 0}, 1e-6f);
    expectNear(column(pivot, 2), Vector3f{-1, 0, 0}, 1e-6f);

    // With unequal sizes the far end is x = 2, and the x and z sizes trade places.
    Shape sized;
    sized.setGeometry(wedge());
    sized.scopeSize = Vector3f{2, 3, 4};
    core::ops::setPivot(sized, core::ops::PivotOrientation::XYZ, 1);
    expectNear(sized.pivotPosition, Vector3f{2, 0, 0}, 1e-6f);
    expectNear(sized.scopeSize, Vector3f{4, 3, 2}, 1e-6f);
}

TEST(ShapePivotTest, CornersWrapIntoZeroToSeven) {
    // The wrap is a true modulo 8, unlike `%`, which gives -1 for -9; here -9 + 16 = 7. INT_MIN is
    // a multiple of 8 and gives 0, and negating it would overflow.
    const std::vector<std::pair<int, int>> cases{{-1, 7}, {-9, 7}, {8, 0}, {9, 1}, {INT_MIN, 0}, {INT_MAX, 7}};
    for (const auto& [corner, same] : cases) {
        SCOPED_TRACE(corner);
        Shape a = placedShape(false);
        Shape b = placedShape(false);
        core::ops::setPivot(a, core::ops::PivotOrientation::YZX, corner);
        core::ops::setPivot(b, core::ops::PivotOrientation::YZX, same);
        expectNear(a.pivotPosition, b.pivotPosition, 0.0f);
        expectNear(a.pivotRotation, b.pivotRotation, 0.0f);
        expectNear(a.scopeSize, b.scopeSize, 0.0f);
    }
}

TEST(ShapePivotTest, FlatGeometryZeroesItsSizeFirst) {
    // All y values are 0, so the y size of 3 must drop to 0 before the axes turn. The new sizes
    // are old y, z and x: 0, 4, 2 rather than 3, 4, 2.
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    auto mesh = std::make_unique<Mesh>(
        "flat", v, std::vector<Mesh::Polygon>{Mesh::Polygon(std::vector<std::uint32_t>{0, 3, 2, 1})});
    Shape s;
    s.setGeometry(GeometryPtr(new Geometry("flat", std::move(mesh))));
    s.scopeSize = Vector3f{2, 3, 4};
    core::ops::setPivot(s, core::ops::PivotOrientation::ZXY, 0); // zxy: the new x axis is the old y axis
    expectNear(s.scopeSize, Vector3f{0, 4, 2}, 1e-6f);
}

} // namespace
