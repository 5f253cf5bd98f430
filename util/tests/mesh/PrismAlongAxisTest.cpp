/*
 * Checks two shape predicates: whether a face is a rectangle within an angle tolerance, and
 * whether a mesh is a prism between two planes across an axis. The rectangle cases skew, repeat or
 * add corners around the tolerance. The prism cases start from boxes, damage one feature at a time
 * and pair each mesh with the axis, tolerance and limits to test.
 */
#include "SolidMeshes.h"

#include "util/mesh/FaceNormals.h"
#include "util/mesh/IsPrismAlongAxis.h"
#include "util/mesh/IsRectangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace meshtest;
using util::mesh::isPrismAlongAxis;
using util::mesh::isRectangle;
using util::mesh::PrismAlongAxis;

// One face over the given corners (normal from the corners).
Mesh oneFace(const std::vector<Vector3f>& v) {
    std::vector<std::uint32_t> idx(v.size());
    for (std::uint32_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    return Mesh("face", v, {face(v, idx)});
}

TEST(PrismAlongAxisTest, RectangleCorners) {
    // Moving the far edge of a 10 x 10 square sideways by 10 * tan(angle) turns each corner by
    // that angle. 0.04 and 0.06 degrees lie on either side of the 0.05 tolerance.
    const float skew = static_cast<float>(std::tan(0.04 * 3.14159265358979323846 / 180.0)); // 0.04 degrees
    const float skewTooFar = static_cast<float>(std::tan(0.06 * 3.14159265358979323846 / 180.0));
    struct Case {
        const char* name;
        Mesh mesh;
        double tolerance;
        bool rectangle;
    };
    const std::vector<Case> cases = {
        {"unit square", square(), 0.05, true},
        {"2 x 7 rectangle", oneFace({{0, 0, 0}, {2, 0, 0}, {2, 7, 0}, {0, 7, 0}}), 0.05, true},
        {"corner 0.04 degrees off", oneFace({{0, 0, 0}, {10, 0, 0}, {10 + 10 * skew, 10, 0}, {10 * skew, 10, 0}}), 0.05,
         true},
        {"corner 0.06 degrees off",
         oneFace({{0, 0, 0}, {10, 0, 0}, {10 + 10 * skewTooFar, 10, 0}, {10 * skewTooFar, 10, 0}}), 0.05, false},
        {"same with a wide tolerance",
         oneFace({{0, 0, 0}, {10, 0, 0}, {10 + 10 * skewTooFar, 10, 0}, {10 * skewTooFar, 10, 0}}), 1.0, true},
        {"triangle", oneFace({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), 0.05, false},
        {"five corners, one straight", oneFace({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}), 0.05, false},
        {"trapezoid", oneFace({{0, 0, 0}, {3, 0, 0}, {2, 1, 0}, {1, 1, 0}}), 0.05, false},
        // The repeated corner's edges have no direction: (0, 1, 0) against (1, 0, 0) at the first
        // corner, (0, 1, 0) against itself at the second.
        {"repeated corner", oneFace({{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}}), 0.05, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRectangle(c.mesh, 0, c.tolerance), c.rectangle);
    }
    // The mesh has only face 0; an index past the end gives false instead of an exception.
    EXPECT_FALSE(isRectangle(square(), 1, 0.05)); // beyond the faces
}

TEST(PrismAlongAxisTest, AFaceWithAHoleIsNoRectangle) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                     {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
    // The hole group names face 0 as the outer face and face 1 as its hole. Face 0 has four right
    // angles, so only the hole can make it fail.
    Mesh m("holed", v, {face(v, {0, 1, 2, 3}), face(v, {4, 5, 6, 7})}, {0, 1, util::HOLE_GROUP_END});
    EXPECT_FALSE(isRectangle(m, 0, 0.05));
    EXPECT_TRUE(isRectangle(m, 1, 0.05)); // the hole itself has none
}

TEST(PrismAlongAxisTest, BoxesAndTubesAlongEachAxis) {
    Mesh offPlane = box({1, 3, 1});
    // A height of 2.5 fits neither limit, 0 or 3. The stored normals must be recomputed after
    // vertices move, or they would describe the old shape.
    offPlane.vertices[6].y = 2.5f;
    util::mesh::updateFaceNormals(offPlane);
    // Only x changes, so the vertices keep their heights and still fit the limits; the case must
    // fail through its leaning sides.
    Mesh tilted = box({1, 3, 1});
    for (std::size_t i : {4u, 5u, 6u, 7u})
        tilted.vertices[i].x += 0.5f;
    util::mesh::updateFaceNormals(tilted);
    Mesh tube = box({1, 3, 1});
    // Without both caps the tube still counts as a prism, while the box below that loses just one
    // does not.
    tube.faces.erase(tube.faces.begin(), tube.faces.begin() + 2); // bottom and top
    Mesh oneCap = box({1, 3, 1});
    oneCap.faces.erase(oneCap.faces.begin()); // the bottom
    // A side made of a triangle pair is planar but not a rectangle.
    Mesh triangulatedSide = box({1, 3, 1});
    {
        // A copy is needed: the next line replaces the face whose indices are still read for the
        // second triangle.
        const auto idx = triangulatedSide.faces[2].indices;
        triangulatedSide.faces[2] = face(triangulatedSide.vertices, {idx[0], idx[1], idx[2]});
        triangulatedSide.faces.push_back(face(triangulatedSide.vertices, {idx[0], idx[2], idx[3]}));
    }
    struct Case {
        const char* name;
        Mesh mesh;
        PrismAlongAxis prism;
        bool result;
    };
    // The prism values are axis, tolerance, low and high limit. The moved box is 5 long from z =
    // -4, hence the limits -4 and 1. A low limit of 0.0005 still accepts vertices at 0 because the
    // tolerance is 0.0008. A mesh without faces passes, as nothing contradicts the prism, and axis
    // 3 is refused.
    const std::vector<Case> cases = {
        {"box along y", box({1, 3, 1}), {1, 0.0008f, 0, 3}, true},
        {"box along x", box({10, 3, 10}), {0, 0.0008f, 0, 10}, true},
        {"box along z, moved", box({2, 2, 5}, {1, 1, -4}), {2, 0.0008f, -4, 1}, true},
        {"box, wrong high limit", box({1, 3, 1}), {1, 0.0008f, 0, 2}, false},
        {"box, vertex within the tolerance", box({1, 3, 1}), {1, 0.0008f, 0.0005f, 3}, true},
        {"open tube", tube, {1, 0.0008f, 0, 3}, true},
        {"one cap", oneCap, {1, 0.0008f, 0, 3}, false},
        {"vertex off both planes", offPlane, {1, 0.0008f, 0, 3}, false},
        {"tilted side", tilted, {1, 0.0008f, 0, 3}, false},
        {"side of two triangles", triangulatedSide, {1, 0.0008f, 0, 3}, false},
        {"flat square across z: a single cap", square(), {2, 0.0008f, 0, 0}, false},
        {"flat square along x (its side)", square(), {0, 0.0008f, 0, 1}, true},
        {"no faces", Mesh("empty"), {0, 0.0008f, 0, 1}, true},
        {"axis out of range", box(), {3, 0.0008f, 0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPrismAlongAxis(c.mesh, c.prism), c.result);
    }
}

} // namespace
