// innerRect and innerRectangle against the fake context: the rectangles of the cases, the
// orientations, remainders, branches and slots.

#include "RoofTestSupport.h"

#include "operations/polygon/InnerRectangle.h"

#include "gnrtest/FakeOperationContext.h"
#include "gnrtest/TestMeshes.h"

#include "util/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using core::Shape;
using gnrtest::FakeOperationContext;
using roofstest::lotMesh;
using roofstest::lotShape;
using roofstest::rectangle;
using roofstest::reversedRectangle;
using roofstest::SEP;
using util::Mesh;
using util::Vector2f;
using util::Vector3f;
using Alignment = srb::sel::Selector<"AlignmentMode">;
using Branch = srb::sel::Selector<"InnerRectangle">;

// Holes are already taken off by each mesh's own area, so the sum is the area really covered.
double areaOf(const util::Geometry& g) {
    double a = 0;
    for (std::size_t i = 0; i < g.getMeshCount(); ++i)
        a += g.getMesh(i).getArea();
    return a;
}

// What a child saw: its geometry's name, mesh count, face count and area.
struct Child {
    // The label passed to add, not the selector, so two branches with the same selector can be
    // told apart.
    std::string branch;
    std::string geometry;
    std::size_t meshes = 0;
    std::size_t faces = 0;
    double area = 0;
};

// A branch node with the given (selector, repeat) children; child k runs sequence k, which
// records the child.
struct Branches {
    // The sequences made by add keep a pointer to this object, so it must stay in place and
    // outlive the operation's run.
    std::shared_ptr<GC::SplitNodeParent> root = std::make_shared<GC::SplitNodeParent>();
    std::vector<Child> children;

    void add(FakeOperationContext& context, Branch selector, bool repeat, const std::string& label) {
        auto node = std::make_shared<GC::SplitNode>();
        node->constraint = selector.value();
        node->repeat = repeat;
        // The node finds its sequence by index, so the index must be read before the push below:
        // with one sequence registered, the next node gets 1.
        node->opSeq = static_cast<std::int32_t>(context.opSeqs.size());
        root->addChild(node);
        context.opSeqs.push_back([this, label](FakeOperationContext& c) {
            // While a child's sequence runs, the child is the top shape. Its figures are copied
            // out here because the test reads them after the operation has returned.
            const Shape& s = *c.topShape();
            Child child{label, s.geometry->getName(), s.geometry->getMeshCount(), 0, areaOf(*s.geometry)};
            for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i)
                child.faces += s.geometry->getMesh(i).faces.size();
            children.push_back(child);
            return 0.0;
        });
    }
};

// The rotated square of side 2 about (5, 5) in the x-z plane, first edge from its lowest corner.
std::vector<Vector3f> rotatedSquare(float degrees) {
    // The corners of a square of side 2 lie at half its diagonal, the square root of 2, from the
    // centre.
    const float r = std::sqrt(2.0f), a = degrees * util::DEG_TO_RAD_F;
    std::vector<Vector3f> ring;
    for (int k = 0; k < 4; ++k) {
        // Counter-clockwise seen from +y: decreasing angle in (x, z).
        const float t = a - static_cast<float>(k) * 1.5707964f - 0.7853982f;
        ring.push_back({5 + r * std::cos(t), 0, 5 + r * std::sin(t)});
    }
    return ring;
}

} // namespace

TEST(InnerRect, LargestAxisParallelRectangleOfEachCase) {
    struct Case {
        const char* name;
        // A function rather than a mesh, because the shape takes ownership and the table itself is
        // constant; each case builds its own.
        std::unique_ptr<Mesh> (*mesh)();
        double area;
        double tolerance = 1e-3;
    };
    // Expected areas: the L, which stands in the x-y plane unlike the other faces, holds a 2 x 1
    // rectangle. Round the 2 x 2 hole in the 4 x 4 lot the best is a 4 x 1 strip. The turned
    // square gives 4 / 1.866, about 2.14, with a wider tolerance because the search is
    // approximate.
    const std::vector<Case> cases = {
        {"axis-parallel quad returns itself", [] { return lotMesh({rectangle(0, 0, 3, 2)}); }, 6},
        // The largest axis-parallel square in a square of side 2 turned by 30 degrees has side
        // 2 / (cos 30 + sin 30); the convex search lands within 2 % of it.
        {"quad turned 30 degrees in its plane", [] { return lotMesh({rotatedSquare(30)}); }, 4 / 1.8660254, 0.05},
        {"L: the larger part wins",
         [] {
             return gnrtest::meshOf({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}},
                                    {{0, 1, 2, 3, 4, 5}});
         },
         2},
        {"a hole is avoided",
         [] {
             return lotMesh({rectangle(0, 0, 4, 4), reversedRectangle(1, 1, 3, 3)}, {0, 1, SEP});
         },
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = lotShape(c.mesh());
        FakeOperationContext context(*shape);
        // innerRect has no branches: it replaces the shape's own geometry, which is why the result
        // is read from the shape itself.
        core::ops::innerRect(context);
        EXPECT_TRUE(context.warnings.empty());
        ASSERT_EQ(shape->geometry->getName(), "InnerRect");
        // The counts must hold before mesh 0 and face 0 are read.
        ASSERT_EQ(shape->geometry->getMeshCount(), 1u);
        const Mesh& mesh = shape->geometry->getMesh(0);
        ASSERT_EQ(mesh.faces.size(), 1u);
        EXPECT_EQ(mesh.faces[0].indices.size(), 4u);
        EXPECT_NEAR(mesh.getArea(), c.area, c.tolerance);
    }
}

TEST(InnerRect, AxisParallelQuadComesBackAsItsOwnCornersAndRefitsTheScope) {
    // The lot spans x from 1 to 4 and z from 2 to 4. The result is expected at 0 or 3 and 0 or 2,
    // measured from the lot's own corner.
    auto shape = lotShape(lotMesh({rectangle(1, 2, 4, 4)}));
    // A height that does not fit the flat lot, so that the refit to 0 can be seen below.
    shape->scopeSize.y = 7;
    FakeOperationContext context(*shape);
    core::ops::innerRect(context);
    const Mesh& mesh = shape->geometry->getMesh(0);
    for (std::uint32_t v : mesh.faces[0].indices) {
        const Vector3f& p = mesh.vertices[v];
        // Each corner is checked on its own, since neither the starting corner nor the direction
        // is part of what is promised.
        EXPECT_TRUE((std::fabs(p.x) < 1e-5f || std::fabs(p.x - 3) < 1e-5f) &&
                    (std::fabs(p.z) < 1e-5f || std::fabs(p.z - 2) < 1e-5f))
            << p.x << ", " << p.z;
        EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    }
    // 4 - 1 = 3 along x and 4 - 2 = 2 along z.
    EXPECT_NEAR(shape->scopeSize.x, 3.0f, 1e-5f);
    EXPECT_NEAR(shape->scopeSize.y, 0.0f, 1e-5f);
    EXPECT_NEAR(shape->scopeSize.z, 2.0f, 1e-5f);
}

TEST(InnerRectangle, ScopeOnASlopedRoofFaceIsAxisParallelInPlanAndOnTheFace) {
    // A roof slope rising 1 in 2 along z over the plan rectangle (0, 0)-(6, 4).
    const auto y = [](float z) { return 0.5f * z; };
    auto shape = lotShape(lotMesh({{{0, y(0), 0}, {0, y(4), 4}, {6, y(4), 4}, {6, y(0), 0}}}));
    FakeOperationContext context(*shape);
    Branches branches;
    branches.add(context, Branch::of("shape"), false, "shape");
    std::vector<Vector3f> corners;
    // add has registered sequence 0 and tied the branch to it by index. Replacing the entry keeps
    // that link but records corners instead, so branches.children stays empty in this test.
    context.opSeqs[0] = [&corners](FakeOperationContext& c) {
        const Shape& s = *c.topShape();
        util::Matrixf m;
        s.getScopeSizeTrafo(m);
        // Scope size and fit transform together bring the stored vertices to their real size
        // within the scope; adding the scope translation then gives positions comparable with the
        // lot. No scope rotation is applied.
        util::Matrixf::multiplyInPlace(m, s.geometry->getFitTrafo());
        for (const Vector3f& v : s.geometry->getMesh(0).vertices) {
            Vector3f p;
            util::Matrixf::transformPoint(m, v, p);
            corners.push_back(p + s.scopeTranslation);
        }
        return 0.0;
    };
    core::ops::innerRectangle(context, Alignment::of("scope"), *branches.root);
    EXPECT_TRUE(context.warnings.empty());
    ASSERT_EQ(corners.size(), 4u);
    for (const Vector3f& p : corners) {
        // The height must match the plan position, so a corner at z = 4 has to be at y = 2. A
        // rectangle laid flat at one height would fail.
        EXPECT_NEAR(p.y, y(p.z), 1e-4f);                                          // on the slope
        EXPECT_TRUE(std::fabs(p.x) < 1e-3f || std::fabs(p.x - 6) < 1e-3f) << p.x; // plan rectangle
        EXPECT_TRUE(std::fabs(p.z) < 1e-3f || std::fabs(p.z - 4) < 1e-3f) << p.z;
    }
}

TEST(InnerRectangle, EdgeAlignmentFillsARotatedSquareAndKeepsItsFirstEdge) {
    // Kept for later, because the first edge of the result is compared with the first edge of this
    // ring.
    const std::vector<Vector3f> square = rotatedSquare(20);
    auto shape = lotShape(lotMesh({square}));
    FakeOperationContext context(*shape);
    Branches branches;
    branches.add(context, Branch::of("shape"), false, "shape");
    std::vector<Vector3f> corners;
    context.opSeqs[0] = [&corners](FakeOperationContext& c) {
        const Shape& s = *c.topShape();
        const Mesh& m = s.geometry->getMesh(0);
        // Collected in the face's corner order, not in the order of the vertex array, as the first
        // edge is what counts. Only differences between corners are used afterwards, so an offset
        // of the child does not matter.
        for (std::uint32_t v : m.faces[0].indices)
            corners.push_back(m.vertices[v]);
        return 0.0;
    };
    core::ops::innerRectangle(context, Alignment::of("edge"), *branches.root);
    ASSERT_EQ(corners.size(), 4u);
    const Vector3f d0 = corners[1] - corners[0];
    const Vector3f s0 = square[1] - square[0];
    EXPECT_NEAR(util::length(d0), 2.0f, 1e-3f);
    // 1 means the same direction and the same sense; starting on a neighbouring side would give 0
    // and running backwards -1.
    EXPECT_NEAR(util::dot(util::normalized(d0), util::normalized(s0)), 1.0f, 1e-5f);
    double area = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const Vector3f& a = corners[k];
        const Vector3f& b = corners[(k + 1) % 4];
        // Shoelace sum in the x-z plane, which yields twice the area with a sign that depends on
        // the winding; hence the absolute value and the halving below.
        area += double(a.z) * b.x - double(a.x) * b.z;
    }
    EXPECT_NEAR(std::fabs(area) / 2, 4.0, 1e-3);
}

TEST(InnerRectangle, EdgeDirectionsCountOncePerDirectionAndSkipShortEdges) {
    util::Polygon2d ring({{0, 0}, {4, 0}, {4, 0.5f}, {4.0f, 4}, {0, 4}});
    std::vector<core::ops::EdgeDirection> directions;
    // The longest edge is 4, so edges shorter than 1 are skipped. That drops the 0.5 piece but
    // keeps the 3.5 one above it.
    core::ops::collectEdgeDirections(ring, directions, 0.25 * ring.getLongestEdgeLength());
    ASSERT_EQ(directions.size(), 1u); // 0 and 90 degrees are one direction; the 0.5 edge is too short
    EXPECT_NEAR(directions[0].angle, 0.0, 1e-12);
    // The direction keeps the length of its longest edge, 4, and not the sum of the edges that
    // share it.
    EXPECT_NEAR(directions[0].length, 4.0, 1e-12);

    // (3, 1) and the slightly longer near-perpendicular (-1.0005, 3) are one direction, which the
    // longer edge takes; the 0.0005 edge and the closing edge give their own.
    util::Polygon2d turned({{0, 0}, {3, 1}, {3.0005f, 1.0f}, {2, 4}});
    // The vector is used again, so it is emptied to keep the first ring's direction out of the
    // count.
    directions.clear();
    core::ops::collectEdgeDirections(turned, directions, 0.0);
    // The longer edge comes third in the ring but replaces the entry of (3, 1), so the merged
    // direction stays at index 0 and the 0.0005 edge is at index 1.
    ASSERT_EQ(directions.size(), 3u);
    // The ring stores floats, so the expected value starts from 3.0005f too; the double 3.0005
    // would differ by more than the 1e-9 allowed for the angle.
    const double dx = 2.0 - double(3.0005f), dy = 3.0, length = std::sqrt(dx * dx + dy * dy);
    EXPECT_NEAR(directions[0].length, length, 1e-6);
    // The arc cosine is about 108.4 degrees; 180 minus that is about 71.6, and the remainder by 90
    // leaves it unchanged.
    EXPECT_NEAR(directions[0].angle, std::fmod(3.141592653589793 - std::acos(dx / length), 1.5707963267948966), 1e-9);
    // The 0.0005 edge runs along x. A minimum length of 0 lets even this edge give a direction.
    EXPECT_NEAR(directions[1].angle, 0.0, 1e-12);
}

TEST(InnerRectangle, RepeatAndMergeOverTwoMeshesAndTheirRemainders) {
    struct Case {
        const char* name;
        bool repeat;
        // There are three source faces, so with repeat three shape children are expected. Without
        // it one child holds them all.
        std::size_t shapeChildren;
        std::size_t remainderChildren;
    };
    const std::vector<Case> cases = {
        {"repeat clear: one child of one mesh per source mesh", false, 1, 1},
        {"repeat set: one child per face", true, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Mesh>> meshes;
        // An L (gives a remainder) and two plain rectangles (no remainder).
        meshes.push_back(lotMesh({{{0, 0, 0}, {0, 0, 2}, {1, 0, 2}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}}}));
        // Areas 2 and 3 in one mesh, so that grouping by source mesh can be told from grouping by
        // face.
        meshes.push_back(lotMesh({rectangle(5, 0, 7, 1), rectangle(8, 0, 9, 3)}));
        auto shape = lotShape(std::move(meshes));
        FakeOperationContext context(*shape);
        Branches branches;
        branches.add(context, Branch::of("shape"), c.repeat, "shape");
        branches.add(context, Branch::of("remainder"), c.repeat, "remainder");
        // A second branch with the same selector must get nothing, because the first matching one
        // takes the faces.
        branches.add(context, Branch::of("shape"), c.repeat, "second shape branch");
        core::ops::innerRectangle(context, Alignment::of("scope"), *branches.root);
        EXPECT_TRUE(context.warnings.empty());
        std::size_t shapes = 0, remainders = 0;
        double shapeArea = 0, remainderArea = 0;
        for (const Child& child : branches.children) {
            // The label tells the two shape branches apart, though their selectors are equal.
            EXPECT_NE(child.branch, "second shape branch");
            if (child.branch == "shape") {
                ++shapes;
                shapeArea += child.area;
                EXPECT_EQ(child.geometry, "InnerRectangle");
            } else {
                ++remainders;
                remainderArea += child.area;
                EXPECT_EQ(child.geometry, "Remainder");
            }
        }
        EXPECT_EQ(shapes, c.shapeChildren);
        // Without repeat the shape child holds one merged mesh per source mesh.
        if (!c.repeat) {
            // The shape branch was added first and its child is expected first. Its two meshes
            // match the two source meshes, the second one holding both plain rectangles.
            ASSERT_FALSE(branches.children.empty());
            EXPECT_EQ(branches.children[0].meshes, 2u);
        }
        EXPECT_EQ(remainders, c.remainderChildren); // only the L has a remainder
        // Nothing may be lost or covered twice: the L has area 3 and the rectangles 2 and 3, 8 in
        // all.
        EXPECT_NEAR(shapeArea + remainderArea, 3 + 2 + 3, 1e-3);
        // The L gives a rectangle of area 2, so the shape children cover 7 and the remainder is 1.
        EXPECT_NEAR(shapeArea, 2 + 2 + 3, 1e-3);
    }
}

TEST(InnerRectangle, BranchNodeWithoutChildrenDoesNothing) {
    auto shape = lotShape(lotMesh({rectangle(0, 0, 3, 2)}));
    // Holding a reference keeps the old geometry alive, so its address cannot be reused by a new
    // object and the comparison at the end means identity.
    const util::GeometryPtr before = shape->geometry;
    FakeOperationContext context(*shape);
    context.withTracker();
    GC::SplitNodeParent empty;
    core::ops::innerRectangle(context, Alignment::of("scope"), empty);
    EXPECT_TRUE(context.warnings.empty());
    EXPECT_EQ(context.childSequences, 0u);
    EXPECT_EQ(shape->geometry.get(), before.get());
}

TEST(InnerRectangle, FailuresWarnAndTheFaceGoesWholeToTheShapeBranch) {
    // A two-corner face and a 0.004-wide sliver: no rectangle at least 0.005 wide.
    auto shape = lotShape(gnrtest::meshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 3}, {0.004f, 0, 3}, {0.004f, 0, 0}},
                                          {{0, 1}, {2, 3, 4, 5}}));
    FakeOperationContext context(*shape);
    Branches branches;
    branches.add(context, Branch::of("shape"), false, "shape");
    core::ops::innerRectangle(context, Alignment::of("scope"), *branches.root);
    // One warning for each failed face, in face order; the two failures have different texts.
    ASSERT_EQ(context.warnings.size(), 2u);
    EXPECT_EQ(context.warnings[0], L"innerRectangle() failed (invalid Polygon - only 2 vertices).");
    EXPECT_EQ(context.warnings[1], L"Rule 'Lot()V': innerRectangle failed. Face is self-intersecting or too small.");
    // Without repeat both faces end up in one child, even though neither gave a rectangle.
    ASSERT_EQ(branches.children.size(), 1u);
    // The sliver has 0.004 x 3 = 0.012; the two-corner face adds nothing.
    EXPECT_NEAR(branches.children[0].area, 0.012, 1e-4);
}
