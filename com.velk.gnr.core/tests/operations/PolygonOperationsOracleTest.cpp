// Footprint, convexify and innerRectangle against CGAL's exact set operations on seeded lots.

#include "RoofTestSupport.h"

#include "operations/polygon/Convexify.h"
#include "operations/polygon/Footprint.h"
#include "operations/polygon/InnerRectangle.h"

#include "cgaltest/ExactPolygonSet.h"
#include "gnrtest/FakeOperationContext.h"

#include "util/Geometry.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using cgaltest::ExactPolygonSet;
using cgaltest::PolygonWithHoles;
using cgaltest::Ring;
using gnrtest::FakeOperationContext;
using roofstest::lotShape;
using util::Mesh;
using util::Vector3f;

// An orthogonal staircase outline of n corners (steps of 1 to 4) turned by angle about (cx, cz).
std::vector<Vector3f> staircase(int n, std::mt19937& rng, float cx, float cz, float angle) {
    // Standard distributions may map the same seed to different numbers in different libraries.
    // The outlines can therefore vary between platforms, and the tests must not count on
    // particular areas.
    std::uniform_int_distribution<int> step(1, 4);
    std::vector<std::array<float, 2>> r{{0, 0}};
    int x = 0, z = 0;
    // Each step adds two corners, and the start and the closing corner add two more. For n = 8
    // that is 3 steps and 1 + 6 + 1 = 8 corners; n has to be even for the count to come out.
    for (int s = 0; s < (n - 2) / 2; ++s) {
        x += step(rng);
        r.push_back({float(x), float(z)});
        z += step(rng);
        r.push_back({float(x), float(z)});
    }
    // Closes the outline with a level edge back to x = 0, which keeps every angle a right one.
    r.push_back({0, float(z)});
    std::vector<Vector3f> ring;
    const float c = std::cos(angle), s = std::sin(angle);
    // Counter-clockwise seen from +y: the staircase runs counter-clockwise in (x, z) reversed.
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        ring.push_back({cx + c * (*it)[0] - s * (*it)[1], 0, cz + s * (*it)[0] + c * (*it)[1]});
    return ring;
}

// Keeps the corner order of the face and drops y after the transform, so a vertical face collapses
// onto a line without area.
Ring ringOf(const Mesh& mesh, const Mesh::Polygon& face, const util::Matrixf& m) {
    Ring r;
    for (std::uint32_t v : face.indices) {
        Vector3f p;
        util::Matrixf::transformPoint(m, mesh.vertices[v], p);
        r.push_back({double(p.x), double(p.z)});
    }
    return r;
}

// The modulo adds the closing edge. The result scales tolerances: shifting an outline sideways by
// d changes the area by roughly d times its length.
double perimeter(const Ring& r) {
    double p = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const auto& a = r[i];
        const auto& b = r[(i + 1) % r.size()];
        p += std::hypot(b[0] - a[0], b[1] - a[1]);
    }
    return p;
}

// The shape's geometry in object coordinates (an unturned scope: its translation added) projected
// onto x-z, as an exact set: outer faces with their holes.
ExactPolygonSet exactOf(const core::Shape& shape) {
    util::Matrixf m;
    shape.getScopeSizeTrafo(m);
    // The fit transform is applied to the points first, then the scope size, then the translation.
    // Without the translation a result whose scope has moved would be compared in the wrong place.
    util::Matrixf::multiplyInPlace(m, shape.geometry->getFitTrafo());
    util::Matrixf t = util::Matrixf::identity();
    util::Matrixf::translate(t, shape.scopeTranslation);
    // A copy, so that the matrix being written is not also an operand of the multiplication.
    const util::Matrixf local = m;
    util::Matrixf::multiply(m, t, local);
    std::vector<PolygonWithHoles> polygons;
    for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i) {
        const Mesh& mesh = shape.geometry->getMesh(i);
        const Mesh::HoleMap holes(mesh.holes);
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            // A hole is passed along with its outer face below. Taken as a polygon of its own it
            // would fill the very opening it stands for.
            if (holes.getOuter(static_cast<std::uint32_t>(f)) >= 0)
                continue;
            PolygonWithHoles p{ringOf(mesh, mesh.faces[f], m), {}};
            if (const auto* hs = holes.getHoles(static_cast<std::uint32_t>(f))) {
                for (std::uint32_t h : *hs)
                    p.holes.push_back(ringOf(mesh, mesh.faces[h], m));
            }
            polygons.push_back(std::move(p));
        }
    }
    return ExactPolygonSet(polygons);
}

// A(a) + A(b) - 2 A(a n b): the area of the symmetric difference.
double mismatch(const ExactPolygonSet& a, const ExactPolygonSet& b) {
    // Works on a copy because the set operations change their object in place. For two 10 x 10
    // squares shifted by 1 the common part is 90 and the result 100 + 100 - 180 = 20. Missing and
    // surplus area both count, which a comparison of plain areas would miss.
    ExactPolygonSet common = a;
    common.intersection(b);
    return a.area() + b.area() - 2 * common.area();
}

} // namespace

TEST(PolygonOperationsOracle, FootprintEqualsTheExactJoinOfTheProjectedFaces) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> turn(-0.3f, 0.3f);
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        // Overlapping extruded buildings: bottom, top and side faces of each.
        auto mesh = std::make_unique<Mesh>("buildings");
        std::vector<PolygonWithHoles> outlines;
        double boundary = 0;
        // Nine buildings on a 3 x 3 grid 12 apart, with 8 to 18 corners. An 18-corner outline has
        // 8 steps of up to 4 and can reach 32 far, well into its neighbours.
        for (int b = 0; b < 9; ++b) {
            // The turn is drawn before the steps, since arguments are evaluated before the
            // function body. Another order of draws changes this building and those after it.
            const auto ring = staircase(8 + 2 * (b % 6), rng, 12.0f * float(b % 3), 12.0f * float(b / 3), turn(rng));
            const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
            const auto n = static_cast<std::uint32_t>(ring.size());
            Ring outline;
            Mesh::Polygon bottom, top;
            for (std::uint32_t k = 0; k < n; ++k) {
                mesh->vertices.push_back(ring[k]);
                outline.push_back({double(ring[k].x), double(ring[k].z)});
                // The first n vertices of a building are the lower ring and the next n the upper
                // one. The top keeps the upward winding of the ring; the bottom walks it backwards
                // to face down.
                top.indices.push_back(base + n + k);
                bottom.indices.push_back(base + n - 1 - k);
            }
            for (std::uint32_t k = 0; k < n; ++k)
                mesh->vertices.push_back(ring[k] + Vector3f{0, 6, 0});
            mesh->faces.push_back(bottom);
            mesh->faces.push_back(top);
            for (std::uint32_t k = 0; k < n; ++k) {
                // The last side wraps round to corner 0.
                const std::uint32_t j = (k + 1) % n;
                mesh->faces.emplace_back(std::vector<std::uint32_t>{base + k, base + j, base + n + j, base + n + k});
            }
            boundary += perimeter(outline);
            outlines.push_back({outline, {}});
        }
        // The faces were put together from bare indices, so their normals have to be filled in
        // before the mesh is handed over.
        util::mesh::updateFaceNormals(*mesh);
        auto shape = lotShape(std::move(mesh));
        FakeOperationContext context(*shape);
        core::ops::footprint(context);
        ASSERT_TRUE(context.errors.empty());
        ASSERT_TRUE(context.warnings.empty());
        // Both in the lot's object coordinates (the scope is not turned).
        const ExactPolygonSet expected(outlines);
        const ExactPolygonSet actual = exactOf(*shape);
        // The allowance is 1/8192 of area per unit of outline, so outlines of 400 in total may
        // differ by about 0.05. It grows with the boundary because rounded coordinates shift
        // edges.
        EXPECT_LT(mismatch(actual, expected), boundary * std::ldexp(1.0, -13));
    }
}

TEST(PolygonOperationsOracle, ConvexPartsJoinExactlyToTheLot) {
    std::mt19937 rng(77);
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        const auto ring = staircase(10 + 4 * trial, rng, 0, 0, 0.1f * float(trial));
        auto shape = lotShape(roofstest::lotMesh({ring}));
        // Has to be taken before the split, which replaces the shape's geometry.
        const ExactPolygonSet lot = exactOf(*shape);
        FakeOperationContext context(*shape);
        ASSERT_TRUE(core::ops::splitToConvexPolys(context, *shape, 3.4028234663852886e38));
        const ExactPolygonSet parts = exactOf(*shape);
        EXPECT_NEAR(parts.area(), lot.area(), 1e-6 * lot.area());
        EXPECT_LT(mismatch(parts, lot), 1e-4);
        // Convex and without overlap: the part areas sum to the lot's.
        const Mesh& mesh = shape->geometry->getMesh(0);
        for (const Mesh::Polygon& face : mesh.faces) {
            const std::size_t n = face.indices.size();
            // Walks over consecutive edge pairs; a cross product against the face normal would
            // mean a reflex corner. The small negative bound lets straight corners pass despite
            // rounding.
            for (std::size_t k = 0; k < n; ++k) {
                const Vector3f& a = mesh.vertices[face.indices[k]];
                const Vector3f& b = mesh.vertices[face.indices[(k + 1) % n]];
                const Vector3f& c = mesh.vertices[face.indices[(k + 2) % n]];
                EXPECT_GE(util::dot(util::cross(b - a, c - b), face.normal), -1e-4f);
            }
        }
        // The exact set merges parts that overlap, so the checks above cannot see an overlap. This
        // plain sum over the faces would come out too large.
        EXPECT_NEAR(mesh.getArea(), lot.area(), 1e-4 * lot.area());
    }
}

TEST(PolygonOperationsOracle, InnerRectangleLiesInItsFaceAndTilesItWithTheRemainder) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        const auto ring = staircase(8 + 4 * trial, rng, 3, -2, 0.2f * float(trial));
        auto shape = lotShape(roofstest::lotMesh({ring}));
        const ExactPolygonSet lot = exactOf(*shape);
        FakeOperationContext context(*shape);
        std::vector<ExactPolygonSet> branches(2);
        std::vector<int> children(2, 0);
        GC::SplitNodeParent node;
        // Branch 0 receives the rectangle and branch 1 the remainder. The number serves both as
        // the constraint and as the position in opSeqs, so the callbacks must be pushed in this
        // order.
        for (int b = 0; b < 2; ++b) {
            // The callback runs only after the loop, so b is captured by value; the containers are
            // captured by reference and outlive the call.
            context.opSeqs.push_back([&, b](FakeOperationContext& c) {
                // The piece is read while its branch runs, when it is the top shape of the
                // context.
                branches[std::size_t(b)] = exactOf(*c.topShape());
                ++children[std::size_t(b)];
                return 0.0;
            });
            auto child = std::make_shared<GC::SplitNode>();
            child->constraint = b;
            child->opSeq = b;
            node.addChild(child);
        }
        core::ops::innerRectangle(context, srb::sel::Selector<"AlignmentMode">::of("scope"), node);
        // Without a call the set would stay empty and the later comparisons would say nothing
        // about the operation.
        ASSERT_EQ(children[0], 1);
        ASSERT_EQ(children[1], 1); // a staircase is never a rectangle
        const ExactPolygonSet& rectangle = branches[0];
        const ExactPolygonSet& remainder = branches[1];
        EXPECT_GT(rectangle.area(), 0.0);
        // Inside the face, no overlap with the remainder, together the face: up to the search's
        // coordinates kept to four decimals and the imprint's snapping of 0.005 along the cut.
        Ring outline;
        for (const Vector3f& p : ring)
            outline.push_back({double(p.x), double(p.z)});
        // For an outline of length 40 this allows an area of 0.2. The check against the lot itself
        // is much tighter, as the rectangle may not stick out of the face.
        const double slack = 0.005 * perimeter(outline);
        ExactPolygonSet outside = rectangle;
        outside.difference(lot);
        EXPECT_LT(outside.area(), 1e-4);
        ExactPolygonSet overlap = rectangle;
        overlap.intersection(remainder);
        EXPECT_LT(overlap.area(), slack);
        // The overlap check alone would accept a remainder that is too small; joining both pieces
        // and comparing with the lot reveals gaps as well.
        ExactPolygonSet together = rectangle;
        together.join(remainder);
        EXPECT_LT(mismatch(together, lot), slack);
    }
}
