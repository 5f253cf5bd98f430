// Closed meshes cut with caps at random planes and axis positions: both halves stay closed, the
// volumes add up, and CGAL's plane clip of the same input agrees on volume and area.
#include "CutTestSupport.h"

#include "cgaltest/MeshClip.h"
#include "util/mesh/CutByField.h"

#include <cmath>
#include <memory>
#include <random>

namespace {

using namespace cuttest;

struct Shape {
    const char* name;
    Mesh mesh;
    bool hasHole;
};

// The order matters: the test of the cut across a hole takes the box with the hole by its index,
// 3.
std::vector<Shape> shapes() {
    std::vector<Shape> out;
    out.push_back({"cube", unitCube(), false});
    out.push_back({"L prism", prism({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 1.5f), false});
    // The points run counter-clockwise, as prism requires for its outer ring.
    Ring circle;
    for (int i = 0; i < 32; ++i) {
        const double a = 2 * 3.14159265358979 * i / 32;
        circle.push_back({float(std::cos(a)), float(std::sin(a))});
    }
    out.push_back({"32-sided prism", prism(circle, 2), false});
    out.push_back(
        {"box with hole", prism({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, 2, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}), true});
    out.push_back({"holed slab", holedSlab(3), true});
    return out;
}

// Converts a mesh to plain points and triangles for the CGAL comparison. Points and indices both
// come from the triangulated mesh, so they match each other even if its vertex numbering differs
// from that of m.
cgaltest::TriangleMesh toTriangles(const Mesh& m) {
    util::Triangulator triangulator;
    const auto t = triangulator.triangulate(m);
    cgaltest::TriangleMesh out;
    for (const Vector3f& v : t->vertices)
        out.points.push_back({v.x, v.y, v.z});
    for (const Polygon& f : t->faces) {
        if (f.indices.size() == 3)
            out.triangles.push_back({f.indices[0], f.indices[1], f.indices[2]});
    }
    return out;
}

// Returns the unsigned distance of the vertex nearest to the plane. The value is a true distance
// only for a unit normal, which both tests supply. A mesh without vertices gives 1e30.
double minPlaneDistance(const Mesh& m, const std::array<float, 4>& plane) {
    double best = 1e30;
    for (const Vector3f& v : m.vertices)
        best = std::min(best,
                        std::fabs(double(plane[0]) * v.x + double(plane[1]) * v.y + double(plane[2]) * v.z + plane[3]));
    return best;
}

// Compares each pair of vertices within 1e-4 of the plane. Two closer than 1e-5 would mean that
// the cut left near-duplicate points along its edge.
void expectNoCloseVerticesOnCut(const Mesh& m, const std::array<float, 4>& plane) {
    std::vector<Vector3f> onCut;
    for (const Vector3f& v : m.vertices) {
        if (std::fabs(plane[0] * v.x + plane[1] * v.y + plane[2] * v.z + plane[3]) < 1e-4f)
            onCut.push_back(v);
    }
    for (std::size_t i = 0; i < onCut.size(); ++i) {
        for (std::size_t j = i + 1; j < onCut.size(); ++j) {
            const float dx = onCut[i].x - onCut[j].x, dy = onCut[i].y - onCut[j].y, dz = onCut[i].z - onCut[j].z;
            EXPECT_GE(std::sqrt(dx * dx + dy * dy + dz * dz), 1e-5f);
        }
    }
}

// The tolerance is relative above 1 and absolute below: 1.8e-4 for an expected 18, but 1e-5 for an
// expected 0.2.
void expectRelNear(double actual, double expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, 1e-5 * std::max(1.0, std::fabs(expected))) << what;
}

// Cuts a copy of the shape by the plane (our positive side is kept) and checks both halves.
void checkCut(const Shape& shape, const std::array<float, 4>& plane, const std::string& label) {
    Mesh kept(shape.mesh);
    std::vector<float> field;
    // The field holds a plane distance for each vertex of this copy, so it has to be computed
    // before the cut changes the vertex list.
    util::mesh::getPlaneDistances(kept, field, plane.data(), 8e-4f);
    std::unique_ptr<Mesh> negative;
    EXPECT_TRUE(util::mesh::cutByField(kept, field, true, &negative, true, std::nullopt, true, 8e-4f, true, nullptr))
        << label;
    // Stops this helper here when no second half was produced, since the lines below dereference
    // it.
    ASSERT_TRUE(negative) << label;
    EXPECT_TRUE(isClosed(kept)) << label;
    EXPECT_TRUE(isClosed(*negative)) << label;
    const double whole = volume(shape.mesh);
    const double vk = volume(kept), vn = volume(*negative);
    // Both halves need at least one percent of the volume. Otherwise an empty half beside an uncut
    // one would still pass the sum check.
    EXPECT_GT(vk, 0.01 * whole) << label;
    EXPECT_GT(vn, 0.01 * whole) << label;
    expectRelNear(vk + vn, whole, label + " volume sum");
    expectNoCloseVerticesOnCut(kept, plane);
    expectNoCloseVerticesOnCut(*negative, plane);

    const cgaltest::TriangleMesh input = toTriangles(shape.mesh);
    const std::array<double, 4> ours{plane[0], plane[1], plane[2], plane[3]};
    // clipByPlane keeps the side where the plane value is negative, so the negated plane yields
    // the half that is kept here.
    const std::array<double, 4> negated{-ours[0], -ours[1], -ours[2], -ours[3]};
    const cgaltest::ClipMeasures cgalKept = cgaltest::clipByPlane(input, negated, true);
    const cgaltest::ClipMeasures cgalNegative = cgaltest::clipByPlane(input, ours, true);
    expectRelNear(vk, cgalKept.volume, label + " kept volume");
    expectRelNear(vn, cgalNegative.volume, label + " negative volume");
    expectRelNear(kept.getArea(), cgalKept.area, label + " kept area");
    expectRelNear(negative->getArea(), cgalNegative.area, label + " negative area");

    // Starts from a fresh copy because kept has already been cut. Only the area is compared, as an
    // open surface encloses no volume.
    Mesh trimmed(shape.mesh);
    util::mesh::trimByPlane(trimmed, plane[0], plane[1], plane[2], plane[3]);
    expectRelNear(trimmed.getArea(), cgaltest::clipByPlane(input, negated, false).area, label + " trimmed area");
}

TEST(ClosedHalves, RandomPlanesKeepBothHalvesClosedAndMatchCgal) {
    // The fixed seed gives the same sequence of planes on each run with the same library, so a
    // label such as "cube plane 2" can be reproduced.
    std::mt19937 rng(4801);
    std::uniform_real_distribution<float> unit(-1, 1);
    for (const Shape& shape : shapes()) {
        const auto box = shape.mesh.getBoundingBox();
        for (int round = 0; round < 6; ++round) {
            std::array<float, 4> plane{};
            // Draws again until no vertex lies within 0.01 of the plane, which keeps the cut clear
            // of existing corners. A continue in a do-while loop jumps to the condition: there the
            // plane is still all zeros or the one just rejected, so its distance is below 0.01 and
            // the loop repeats.
            do {
                util::Vector3f n{unit(rng), unit(rng), unit(rng)};
                float len = 0;
                if (!util::Vector3f::normalizeGetLength(n, len) || len < 0.1f)
                    continue;
                // The box holds its minimum in entries 0 to 2 and its maximum in 3 to 5. With
                // unit(rng) between -1 and 1, the point falls between 30 and 70 percent of each
                // extent, so the plane passes through the middle of the box.
                const Vector3f c{box[0] + (box[3] - box[0]) * (0.3f + 0.2f * (unit(rng) + 1)),
                                 box[1] + (box[4] - box[1]) * (0.3f + 0.2f * (unit(rng) + 1)),
                                 box[2] + (box[5] - box[2]) * (0.3f + 0.2f * (unit(rng) + 1))};
                plane = {n.x, n.y, n.z, -util::Vector3f::dot(n, c)};
            } while (minPlaneDistance(shape.mesh, plane) < 0.01);
            checkCut(shape, plane, std::string(shape.name) + " plane " + std::to_string(round));
        }
    }
}

TEST(ClosedHalves, AxisPositionsKeepBothHalvesClosedAndMatchCgal) {
    std::mt19937 rng(4802);
    std::uniform_real_distribution<float> fraction(0.2f, 0.8f);
    for (const Shape& shape : shapes()) {
        const auto box = shape.mesh.getBoundingBox();
        for (int axis = 0; axis < 3; ++axis) {
            float position = 0;
            std::array<float, 4> plane{};
            do {
                position = box[axis] + (box[axis + 3] - box[axis]) * fraction(rng);
                // The plane value is position minus the coordinate, so the positive side lies
                // below the position. That is also the side cutAtAxisValue keeps, which lets
                // checkCut repeat the same cut.
                plane = {axis == 0 ? -1.0f : 0.0f, axis == 1 ? -1.0f : 0.0f, axis == 2 ? -1.0f : 0.0f, position};
            } while (minPlaneDistance(shape.mesh, plane) < 0.01);
            const std::string label = std::string(shape.name) + " axis " + std::to_string(axis);
            Mesh kept(shape.mesh);
            std::unique_ptr<Mesh> negative;
            util::mesh::cutAtAxisValue(kept, axis, position, true, &negative, true);
            ASSERT_TRUE(negative) << label;
            EXPECT_TRUE(isClosed(kept)) << label;
            EXPECT_TRUE(isClosed(*negative)) << label;
            expectRelNear(volume(kept) + volume(*negative), volume(shape.mesh), label);
            // The same cut through the plane driver, with the oracle.
            checkCut(shape, plane, label);
        }
    }
}

TEST(ClosedHalves, BoxWithHoleCutAcrossTheHoleGetsAnOuterCapWithTheInnerCapAsHole) {
    const Shape shape = shapes()[3];
    for (const bool upper : {false, true}) {
        Mesh kept(shape.mesh);
        std::unique_ptr<Mesh> negative;
        // The box is 2 high, so the kept lower half is 0.75 high and the other 1.25.
        util::mesh::cutAtAxisValue(kept, 2, 0.75f, true, &negative, true);
        const Mesh& half = upper ? *negative : kept;
        // One group per half from the caps, plus the uncut top or bottom face with its hole.
        ASSERT_EQ(half.holes.size(), 6u);
        bool capGroup = false;
        for (std::size_t g = 0; g < half.holes.size(); g += 3) {
            const Polygon& outer = half.faces.at(half.holes[g]);
            const Polygon& hole = half.faces.at(half.holes[g + 1]);
            ASSERT_EQ(half.holes[g + 2], util::HOLE_GROUP_END);
            // A group belongs to the cap when all corners of its outer face lie at the cut height.
            // The uncut end face fails this and is skipped.
            bool onCut = true;
            for (std::uint32_t v : outer.indices)
                onCut = onCut && std::fabs(half.vertices[v].z - 0.75f) < 1e-6f;
            if (!onCut)
                continue;
            capGroup = true;
            EXPECT_EQ(outer.indices.size(), 4u);
            EXPECT_EQ(hole.indices.size(), 4u);
            EXPECT_LT(util::Vector3f::dot(outer.normal, hole.normal), 0);
            // Caps face out of their half: up on the lower one, down on the upper one.
            EXPECT_NEAR(outer.normal.z, upper ? -1.0f : 1.0f, 1e-6f);
        }
        EXPECT_TRUE(capGroup);
        // Each end has area 9 - 1 = 8, and the walls have a total perimeter of 12 + 4 = 16. That
        // gives 16 + 12 = 28 for the lower half and 16 + 20 = 36 for the upper.
        EXPECT_NEAR(half.getArea(), 2 * 8 + (upper ? 1.25 : 0.75) * 16, 1e-4);
    }
}

} // namespace
