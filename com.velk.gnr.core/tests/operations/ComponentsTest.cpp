/*
 * Checks the stages beneath a component split one at a time, on small hand-made meshes. Extraction
 * turns meshes into a list of components with normals and flags, selectors are matched against
 * those, and components are finally merged into new meshes or made into child shapes. The numeric
 * kinds used here are 0 vertices, 1 edges, 2 face edges, 3 faces, 4 meshes, 5 materials and 6
 * holes; 7 is rejected. Components refer to the meshes they came from, so each mesh list has to
 * outlive the components extracted from it.
 */
#include "operations/component/Components.h"
#include "operations/component/StreetSelectors.h"

#include "gnrtest/FakeOperationContext.h"
#include "gnrtest/LogRecorder.h"
#include "gnrtest/TestMeshes.h"

#include "util/Geometry.h"
#include "util/Shader.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using core::Shape;
using core::ops::ComponentList;
using core::ops::GroupedComponent;
using core::ops::MeshList;
using core::ops::SingleComponent;
using util::Matrixf;
using util::Mesh;
using util::Vector3f;
using List = std::vector<std::uint32_t>;
namespace ops = core::ops;

using gnrtest::meshOf;

// Every face is wound so that its normal points outward, and each edge is shared by exactly two
// faces, which makes the mesh closed. Faces come in opposite pairs: z = 0 and z = 1 first, then y,
// then x.
std::unique_ptr<Mesh> cube() {
    return meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                  {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {5, 1, 2, 6}, {0, 4, 7, 3}});
}

// An n x n grid of unit quads in the xz plane facing +y.
std::unique_ptr<Mesh> grid(std::uint32_t n) {
    // Vertices are stored row by row, so the one at (x, z) has index z * (n + 1) + x.
    std::vector<Vector3f> v;
    for (std::uint32_t z = 0; z <= n; ++z)
        for (std::uint32_t x = 0; x <= n; ++x)
            v.push_back({float(x), 0, float(z)});
    std::vector<List> faces;
    for (std::uint32_t z = 0; z < n; ++z)
        for (std::uint32_t x = 0; x < n; ++x) {
            // For n = 3 the quad at x = 1, z = 1 starts at a = 5 and becomes 5, 9, 10, 6. Going
            // along z before x is what makes the normal point to +y.
            const std::uint32_t a = z * (n + 1) + x;
            faces.push_back({a, a + n + 1, a + n + 2, a + 1});
        }
    return meshOf(v, faces);
}

// Faces are turned so that their normals point upward.
std::unique_ptr<Mesh> roof(const std::vector<Vector3f>& v, const std::vector<List>& faces) {
    auto m = meshOf(v, faces);
    for (auto& f : m->faces) {
        if (f.normal.y < 0)
            f.reverse();
    }
    // Normals are computed again after the turning, so that they agree with the final vertex
    // order.
    util::mesh::updateFaceNormals(*m);
    return m;
}

// The list holds move-only pointers, which an initializer list can't supply, hence the push_back.
MeshList listOf(std::unique_ptr<Mesh> m) {
    MeshList list;
    list.push_back(std::move(m));
    return list;
}

// `borderInside` asks for border and inside flags on vertices, faces and face edges; plain edges
// get them either way. `roofEdges` adds the ridge, hip, valley and eave flags to edges. The mesh
// list isn't const because extracting holes reverses the meshes in place.
ComponentList extract(std::int32_t kind, MeshList& meshes, bool borderInside, bool roofEdges = false) {
    ComponentList out;
    ops::extractComponents(kind, meshes, out, borderInside, roofEdges);
    return out;
}

// The cast is unchecked, so use this only on lists of single components, not on the groups that
// kinds 4 and 5 give. A bad index throws through `at`.
const SingleComponent& single(const ComponentList& list, std::size_t i) {
    return static_cast<const SingleComponent&>(*list.at(i));
}

// Counts components that share at least one bit with `flag`, whatever other flags they carry.
std::size_t countFlag(const ComponentList& list, std::uint32_t flag) {
    return static_cast<std::size_t>(
        std::count_if(list.begin(), list.end(), [flag](const auto& c) { return (c->flags & flag) != 0; }));
}

// Materials built from the same name are meant to compare equal and those with different names
// unequal, which the grouping and merging tests depend on.
util::Material namedMaterial(const wchar_t* name) {
    util::Shader shader;
    shader.setName(name);
    return util::Material(shader);
}

// --- selectors ---

struct ComponentMatchTest : ::testing::Test {
    Shape shape;
    gnrtest::FakeOperationContext context{shape};
    Mesh dummy{"dummy"};

    // Returns every selector from 1 to 47 that accepts a face with this normal. The set is exact,
    // so a test sees unwanted matches as well as missing ones.
    std::set<std::int32_t> selected(const Vector3f& n) {
        SingleComponent c(dummy, Mesh::Polygon(0, n), 0);
        ComponentList list;
        list.push_back(std::make_unique<SingleComponent>(dummy, Mesh::Polygon(0, n), 0));
        // Matching reads the normals prepared here from the shape's scope and pivot and the
        // context's rotation, so this has to come before `matches`, and the shape must be set up
        // before `selected` is called.
        ops::setComponentNormals(list, shape, context.rotation, true, true);
        std::set<std::int32_t> result;
        for (std::int32_t s = 1; s <= 47; ++s) {
            if (list[0]->matches(context, s))
                result.insert(s);
        }
        return result;
    }
};

TEST_F(ComponentMatchTest, EverySelectorOnTableOfNormals) {
    // Half the squared length goes to x and half to z, giving a unit normal at exactly 45 degrees
    // between front and right.
    const float h = std::sqrt(0.5f);
    struct Case {
        Vector3f n;
        std::set<std::int32_t> expected;
    };
    // With no rotation the scope, object and world frames agree, so the slope selectors come in
    // threes: 7, 25 and 36 for vertical, 8, 26 and 37 for horizontal, 9, 27 and 38 for aslant, 10,
    // 28 and 39 for nutant. Selectors 13 to 18 are in no row, since this fixture's faces aren't
    // given border or roof edge flags.
    const std::vector<Case> cases{
        {{0, 0, 1}, {1, 7, 11, 12, 19, 25, 29, 31, 36, 40, 42, 43, 47}},
        {{0, 0, -1}, {2, 7, 11, 12, 20, 25, 29, 30, 36, 40, 42, 44, 47}},
        {{1, 0, 0}, {4, 7, 11, 12, 22, 25, 29, 32, 36, 40, 42, 46, 47}},
        {{-1, 0, 0}, {3, 7, 11, 12, 21, 25, 29, 33, 36, 40, 42, 45, 47}},
        {{0, 1, 0}, {5, 8, 12, 23, 26, 34, 37}},
        {{0, -1, 0}, {6, 8, 12, 24, 26, 35, 37}},
        // |x| = |z|: both front and right.
        {{h, 0, h}, {1, 4, 7, 11, 12, 19, 22, 25, 29, 31, 32, 36, 40, 42, 43, 46, 47}},
        // 30 degrees above and below the horizon.
        {{0, 0.5f, std::sqrt(0.75f)}, {1, 9, 11, 12, 19, 27, 29, 31, 38, 40, 42, 43, 47}},
        {{0, -0.5f, std::sqrt(0.75f)}, {1, 10, 11, 12, 19, 28, 29, 31, 39, 40, 42, 43, 47}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n.x << " " << c.n.y << " " << c.n.z);
        EXPECT_EQ(selected(c.n), c.expected);
    }
}

TEST_F(ComponentMatchTest, SlopeThresholdsAreTheFloatConstants) {
    struct Case {
        float y;
        bool vertical, horizontal, aslant, nutant, side;
    };
    // Each limit is tested at its exact float and one float step beside it, to pin down which side
    // the limit belongs to. At C11 a face is still aslant and one step above it is horizontal. At
    // C101 it is vertical and nutant at once, and at C169 it is neither nutant nor horizontal,
    // only a side.
    const std::vector<Case> cases{
        {ops::comp::C11, false, false, true, false, true},
        {std::nextafter(ops::comp::C11, 1.0f), false, true, false, false, false},
        {ops::comp::C79, true, false, false, false, true},
        {std::nextafter(ops::comp::C79, 1.0f), false, false, true, false, true},
        {ops::comp::C101, true, false, false, true, true},
        {std::nextafter(ops::comp::C101, 0.0f), true, false, false, false, true},
        {ops::comp::C169, false, false, false, false, true},
        {std::nextafter(ops::comp::C169, 0.0f), false, false, false, true, true},
        {std::nextafter(ops::comp::C169, -1.0f), false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // x takes up the rest of the length, so the normal has unit length while y stays the exact
        // float under test.
        const Vector3f n{std::sqrt(1.0f - c.y * c.y), c.y, 0};
        const auto s = selected(n);
        EXPECT_EQ(s.count(7) == 1, c.vertical);
        EXPECT_EQ(s.count(8) == 1, c.horizontal);
        EXPECT_EQ(s.count(9) == 1, c.aslant);
        EXPECT_EQ(s.count(10) == 1, c.nutant);
        EXPECT_EQ(s.count(11) == 1, c.side);
    }
}

TEST_F(ComponentMatchTest, NegativeScopeSizesTurnTheScopeSelectors) {
    // A negative size mirrors its axis, so front and back, left and right, and top and bottom
    // trade places: a normal along -z now counts as front.
    shape.scopeSize = {-1, -1, -1};
    const auto minusZ = selected({0, 0, -1});
    EXPECT_TRUE(minusZ.count(1));
    EXPECT_FALSE(minusZ.count(2));
    EXPECT_TRUE(selected({1, 0, 0}).count(3));
    EXPECT_TRUE(selected({-1, 0, 0}).count(4));
    EXPECT_TRUE(selected({0, -1, 0}).count(5));
    EXPECT_TRUE(selected({0, 1, 0}).count(6));
    // The object selectors have no size rule.
    EXPECT_TRUE(minusZ.count(20));
}

TEST_F(ComponentMatchTest, PivotAndObjectRotationTurnObjectAndWorldNormals) {
    shape.pivotRotation = {0, 90, 0};                              // scope +z is object +x
    Matrixf::fromEulerAngles(context.rotation, 0.0f, 90.0f, 0.0f); // object +x is world -z
    // One normal is judged in three frames: (0, 0, 1) in the scope, (1, 0, 0) in the object and
    // (0, 0, -1) in the world. Each selector family must use its own.
    const auto s = selected({0, 0, 1});
    EXPECT_TRUE(s.count(1));  // front, in the scope
    EXPECT_TRUE(s.count(22)); // object$right
    EXPECT_FALSE(s.count(19));
    EXPECT_TRUE(s.count(30)); // world$north
    EXPECT_TRUE(s.count(46)); // street$right falls back on the object normal
}

TEST_F(ComponentMatchTest, UnknownAndIllegalSelectorsThrow) {
    SingleComponent c(dummy, Mesh::Polygon(0, Vector3f{0, 1, 0}), 0);
    // These are the two values just outside the valid range of 1 to 47.
    for (std::int32_t s : {0, 48}) {
        try {
            c.matches(context, s);
            ADD_FAILURE() << s;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Rule 'Lot()V' : unknown component selector " + std::to_string(s) + ".");
        }
    }
    // `matches` answers selector 40 itself, as the table of normals shows; passed straight to the
    // street test it is a domain error, a different type from the unknown selector case.
    EXPECT_THROW(ops::testStreetSelector(context, 40, Vector3f{0, 0, 1}), std::domain_error);
}

TEST_F(ComponentMatchTest, GroupWithoutMembersMatchesNothing) {
    GroupedComponent empty;
    // Even the selector that accepts everything fails here, because a group has no normal or flags
    // to test without a member.
    EXPECT_FALSE(empty.matches(context, ops::comp::ALL));
    GroupedComponent one;
    one.members.push_back(std::make_unique<SingleComponent>(dummy, Mesh::Polygon(0, Vector3f{0, 1, 0}), 0));
    EXPECT_TRUE(one.matches(context, 5));
    EXPECT_FALSE(one.matches(context, 6));
}

// --- extraction ---

TEST(ComponentExtractionTest, CubeFacesAndEdgesAreAllInside) {
    MeshList meshes = listOf(cube());
    const ComponentList faces = extract(3, meshes, true);
    EXPECT_EQ(faces.size(), 6u);
    EXPECT_EQ(countFlag(faces, ops::COMPONENT_INSIDE), 6u);
    // Border and inside flags are off in this call, yet all twelve edges still come back as
    // inside.
    const ComponentList edges = extract(1, meshes, false);
    ASSERT_EQ(edges.size(), 12u);
    EXPECT_EQ(countFlag(edges, ops::COMPONENT_INSIDE), 12u);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        // Edge normals bisect their two faces: no component along an axis.
        const Vector3f n = single(edges, i).getPolygon().normal;
        EXPECT_NEAR(Vector3f::dot(n, n), 1.0f, 1e-5f);
        // The bisector of +x and +y is about (0.707, 0.707, 0), so exactly one of the three
        // components is zero.
        EXPECT_EQ(std::count(&n.x, &n.x + 3, 0.0f), 1);
    }
    EXPECT_EQ(extract(0, meshes, false).size(), 8u);
}

TEST(ComponentExtractionTest, QuadEdgesAreBorderAndFaceEdgesShareOnce) {
    MeshList quad = listOf(grid(1));
    const ComponentList edges = extract(1, quad, false);
    EXPECT_EQ(edges.size(), 4u);
    EXPECT_EQ(countFlag(edges, ops::COMPONENT_BORDER), 4u);

    // Two quads side by side share the edge between vertices 1 and 4. Face edges are listed per
    // face, so that edge comes out twice and the total is 4 + 4 = 8.
    MeshList two = listOf(
        meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}}, {{0, 3, 4, 1}, {1, 4, 5, 2}}));
    const ComponentList fe = extract(2, two, true);
    ASSERT_EQ(fe.size(), 8u);
    std::vector<std::size_t> shared;
    for (std::size_t i = 0; i < fe.size(); ++i) {
        const auto& idx = single(fe, i).getPolygon().indices;
        // Comparing as sets ignores direction, which matters because one face runs this edge from
        // 4 to 1 and the other from 1 to 4.
        if (std::set<std::uint32_t>(idx.begin(), idx.end()) == std::set<std::uint32_t>{1, 4}) {
            shared.push_back(i);
            EXPECT_EQ(fe[i]->flags, ops::COMPONENT_INSIDE);
        } else {
            EXPECT_EQ(fe[i]->flags, ops::COMPONENT_BORDER);
        }
    }
    EXPECT_EQ(shared.size(), 2u);
    // Face edge normals lie in the face plane and point out of their face.
    const Vector3f n = single(fe, 0).getPolygon().normal; // 0 -> 3, face 0
    // The first edge lies on x = 0 and its face extends towards +x, so outward is -x.
    EXPECT_NEAR(n.x, -1.0f, 1e-6f);
    // Unlike plain edges, face edges carry no flags unless border and inside were asked for.
    EXPECT_EQ(extract(2, two, false)[0]->flags, 0u);
}

TEST(ComponentExtractionTest, GridVerticesBorderAndInside) {
    MeshList meshes = listOf(grid(3));
    const ComponentList v = extract(0, meshes, true);
    ASSERT_EQ(v.size(), 16u);
    // Of the 4 x 4 vertices only those with x and z both 1 or 2 are surrounded by faces: 4 + 1, 4
    // + 2, 8 + 1 and 8 + 2. The other twelve lie on the rim.
    EXPECT_EQ(countFlag(v, ops::COMPONENT_BORDER), 12u);
    for (std::uint32_t i : {5u, 6u, 9u, 10u})
        EXPECT_EQ(v[i]->flags, ops::COMPONENT_INSIDE) << i;
    EXPECT_NEAR(single(v, 5).getPolygon().normal.y, 1.0f, 1e-6f);
    EXPECT_EQ(extract(0, meshes, false)[5]->flags, 0u);
}

TEST(ComponentExtractionTest, MeshGroupsAndMaterialGroups) {
    MeshList meshes;
    meshes.push_back(cube());
    // A mesh without faces still gets its own group, with no members, so group positions stay in
    // step with mesh positions.
    meshes.push_back(std::make_unique<Mesh>("empty"));
    meshes.push_back(grid(2));
    const ComponentList g = extract(4, meshes, false);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(static_cast<const GroupedComponent&>(*g[0]).members.size(), 6u);
    EXPECT_TRUE(static_cast<const GroupedComponent&>(*g[1]).members.empty());
    EXPECT_EQ(static_cast<const GroupedComponent&>(*g[2]).members.size(), 4u);

    const util::Material a = namedMaterial(L"A");
    const util::Material b = namedMaterial(L"B");
    MeshList byMaterial;
    // The first two meshes have equal materials and must land in one group although they are
    // separate meshes.
    for (const util::Material* m : {&a, &a, &b}) {
        byMaterial.push_back(grid(1));
        byMaterial.back()->material = *m;
    }
    const ComponentList groups = extract(5, byMaterial, false);
    ASSERT_EQ(groups.size(), 2u);
    const auto& first = static_cast<const GroupedComponent&>(*groups[0]);
    ASSERT_EQ(first.members.size(), 2u);
    // Compared by address: a component points at its source mesh rather than at a copy, and
    // members keep the order of the meshes.
    EXPECT_EQ(&static_cast<const SingleComponent&>(*first.members[0]).mesh(), byMaterial[0].get());
    EXPECT_EQ(&static_cast<const SingleComponent&>(*first.members[1]).mesh(), byMaterial[1].get());
    EXPECT_EQ(static_cast<const GroupedComponent&>(*groups[1]).members.size(), 1u);
}

TEST(ComponentExtractionTest, HolesWithAndWithout) {
    MeshList plain = listOf(grid(1));
    EXPECT_TRUE(extract(6, plain, false).empty());
    // The hole list reads as face 0 being the outline and face 1 a hole in it, closed by the end
    // mark.
    MeshList holed =
        listOf(meshOf({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}, {1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {1, 0, 2}},
                      {{0, 1, 2, 3}, {4, 5, 6, 7}}, {0, 1, util::HOLE_GROUP_END}));
    // Saved first, because extracting the holes turns the faces of the very mesh it reads.
    const float before = holed[0]->faces[1].normal.y;
    const ComponentList h = extract(6, holed, false);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(single(h, 0).index(), 1u);
    EXPECT_EQ(holed[0]->faces[1].normal.y, -before); // the meshes were reversed
    EXPECT_EQ(extract(3, holed, false).size(), 1u);  // hole faces are no face components
    EXPECT_THROW(extract(7, holed, false), std::runtime_error);
}

TEST(ComponentExtractionTest, ShortEdgeIsSkippedWithItsRecord) {
    gnrtest::ScopedLogRecorder log;
    // The quad is 0.0005 wide and 1 long, so its two short edges are dropped and its two long ones
    // kept.
    MeshList meshes = listOf(meshOf({{0, 0, 0}, {0.0005f, 0, 0}, {0.0005f, 0, 1}, {0, 0, 1}}, {{0, 3, 2, 1}}));
    const ComponentList edges = extract(1, meshes, false);
    EXPECT_EQ(edges.size(), 2u);
    const auto lines = log.lines(gnr::LOG_DEBUG);
    ASSERT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::wstring& l) { return l.find(L"edge with zero length") != std::wstring::npos; }),
        2);
    // A length of 0.0005 would print as 0.000500, so the 0.000000 here isn't the plain length. Its
    // square, 0.00000025, does round to zero at six decimals.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        L"extractEdgeComponents() : edge with zero length [0.000000, limit = 0.000800] "
                        L"encountered, ignoring."),
              lines.end());
}

// Finds an edge by its end points in either direction. The exact comparison works because the
// tests repeat the coordinates the mesh was built with, and `m` must be the mesh the edges came
// from. If there is no such edge the test is marked failed and 0 is returned.
std::uint32_t flagsOfEdge(const ComponentList& edges, const Mesh& m, const Vector3f& p, const Vector3f& q) {
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const auto& idx = single(edges, i).getPolygon().indices;
        const Vector3f a = m.vertices[idx[0]], b = m.vertices[idx[1]];
        if ((a == p && b == q) || (a == q && b == p))
            return edges[i]->flags;
    }
    ADD_FAILURE() << "no such edge";
    return 0;
}

TEST(ComponentExtractionTest, RoofEdges) {
    using F = ops::ComponentFlag;
    {
        // Two sloped quads meeting at a ridge.
        MeshList m = listOf(
            roof({{0, 0, 0}, {4, 0, 0}, {4, 1, 1}, {0, 1, 1}, {4, 0, 2}, {0, 0, 2}}, {{0, 1, 2, 3}, {3, 2, 4, 5}}));
        // The shared upper edge becomes a ridge and the level lower borders become eaves. The
        // sloping border at the end gets no roof flag and stays a plain border.
        const ComponentList e = extract(1, m, false, true);
        EXPECT_EQ(flagsOfEdge(e, *m[0], {0, 1, 1}, {4, 1, 1}), F::COMPONENT_INSIDE | F::COMPONENT_RIDGE);
        EXPECT_EQ(flagsOfEdge(e, *m[0], {0, 0, 0}, {4, 0, 0}), F::COMPONENT_BORDER | F::COMPONENT_EAVE);
        EXPECT_EQ(flagsOfEdge(e, *m[0], {0, 0, 2}, {4, 0, 2}), F::COMPONENT_BORDER | F::COMPONENT_EAVE);
        EXPECT_EQ(flagsOfEdge(e, *m[0], {0, 0, 0}, {0, 1, 1}), F::COMPONENT_BORDER);
        // Without the roof option the same edges keep only their border or inside flag.
        const ComponentList plain = extract(1, m, false, false);
        EXPECT_EQ(flagsOfEdge(plain, *m[0], {0, 1, 1}, {4, 1, 1}), F::COMPONENT_INSIDE);
        EXPECT_EQ(flagsOfEdge(plain, *m[0], {0, 0, 0}, {4, 0, 0}), F::COMPONENT_BORDER);
    }
    {
        // An open hip roof.
        MeshList m = listOf(roof({{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {0, 0, 2}, {1, 1, 1}, {3, 1, 1}},
                                 {{0, 1, 5, 4}, {1, 2, 5}, {2, 3, 4, 5}, {3, 0, 4}}));
        const ComponentList e = extract(1, m, false, true);
        EXPECT_EQ(flagsOfEdge(e, *m[0], {0, 0, 0}, {1, 1, 1}), F::COMPONENT_INSIDE | F::COMPONENT_HIP);
        EXPECT_EQ(flagsOfEdge(e, *m[0], {1, 1, 1}, {3, 1, 1}), F::COMPONENT_INSIDE | F::COMPONENT_RIDGE);
        // The rectangular outline gives four eaves, and each of its corners sends one hip up to an
        // end of the ridge.
        EXPECT_EQ(countFlag(e, F::COMPONENT_EAVE), 4u);
        EXPECT_EQ(countFlag(e, F::COMPONENT_HIP), 4u);
        // Inside edges run upward.
        for (std::size_t i = 0; i < e.size(); ++i) {
            if (e[i]->flags & F::COMPONENT_HIP) {
                const auto& idx = single(e, i).getPolygon().indices;
                // The first index must be the lower end, whichever way the adjoining faces run the
                // edge.
                EXPECT_LT(m[0]->vertices[idx[0]].y, m[0]->vertices[idx[1]].y);
            }
        }
    }
    {
        // An L-shaped hip roof: the inner corner gets a valley.
        MeshList m = listOf(
            roof({{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {2, 0, 2}, {2, 0, 4}, {0, 0, 4}, {1, 1, 1}, {3, 1, 1}, {1, 1, 3}},
                 {{0, 1, 7, 6}, {1, 2, 7}, {2, 3, 6, 7}, {3, 4, 8, 6}, {4, 5, 8}, {5, 0, 6, 8}}));
        const ComponentList e = extract(1, m, false, true);
        EXPECT_EQ(flagsOfEdge(e, *m[0], {2, 0, 2}, {1, 1, 1}), F::COMPONENT_INSIDE | F::COMPONENT_VALLEY);
        EXPECT_EQ(flagsOfEdge(e, *m[0], {0, 0, 0}, {1, 1, 1}), F::COMPONENT_INSIDE | F::COMPONENT_HIP);
        EXPECT_EQ(flagsOfEdge(e, *m[0], {1, 1, 1}, {1, 1, 3}), F::COMPONENT_INSIDE | F::COMPONENT_RIDGE);
        // Only the inward corner at (2, 0, 2) makes a valley; the outward corners give hips.
        EXPECT_EQ(countFlag(e, F::COMPONENT_VALLEY), 1u);
    }
}

// --- shapes and merging ---

TEST(ComponentMergeTest, MergedFacesKeepHolesMaterialsAndOnlyUsedVertices) {
    MeshList meshes = listOf(cube());
    // Faces 0 and 1 lie opposite each other and share no vertex, so the merged mesh needs all 4 +
    // 4 = 8 vertices.
    ComponentList faces = extract(3, meshes, false);
    ComponentList picked;
    picked.push_back(std::move(faces[0]));
    picked.push_back(std::move(faces[1]));
    MeshList out;
    ops::mergeComponentsToMeshes(out, picked);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->faces.size(), 2u);
    EXPECT_EQ(out[0]->vertices.size(), 8u);
    // Merging uses up its input: the component list is empty afterwards.
    EXPECT_TRUE(picked.empty());

    MeshList holed = listOf(meshOf({{0, 0, 0},
                                    {0, 0, 4},
                                    {4, 0, 4},
                                    {4, 0, 0},
                                    {1, 0, 1},
                                    {2, 0, 1},
                                    {2, 0, 2},
                                    {1, 0, 2},
                                    {5, 0, 0},
                                    {6, 0, 0},
                                    {6, 0, 1}},
                                   {{0, 1, 2, 3}, {8, 10, 9}, {4, 5, 6, 7}}, {0, 2, util::HOLE_GROUP_END}));
    const util::Material a = namedMaterial(L"A");
    const util::Material b = namedMaterial(L"B");
    // The three faces have materials A, B and A, and each start gives the first face of its range.
    holed[0]->faceMaterials = {a, b, a};
    holed[0]->faceMaterialStarts = {0, 1, 2};
    ComponentList f = extract(3, holed, false);
    // The hole face belongs to its outline's component, so three faces give only two components.
    ASSERT_EQ(f.size(), 2u);
    std::swap(f[0], f[1]); // the triangle (B) first, then the holed face (A)
    MeshList merged;
    ops::mergeComponentsToMeshes(merged, f);
    ASSERT_EQ(merged.size(), 1u);
    const Mesh& m = *merged[0];
    ASSERT_EQ(m.faces.size(), 3u);
    // The triangle is now face 0, the outline 1 and the hole 2, so the hole list has to be
    // renumbered from 0, 2 to 1, 2.
    EXPECT_EQ(m.holes, (List{1, 2, util::HOLE_GROUP_END}));
    EXPECT_EQ(m.vertices.size(), 11u);
    ASSERT_EQ(m.faceMaterials.size(), 2u);
    // Material ranges are rebuilt for the new order: B starts at face 0 and A at face 1. A covers
    // the outline and its hole, so the three old ranges shrink to two.
    EXPECT_EQ(m.faceMaterialStarts, (List{0, 1}));
    EXPECT_EQ(m.faceMaterials[0], b);
    EXPECT_EQ(m.faceMaterials[1], a);
}

TEST(ComponentMergeTest, EdgesAndVerticesMergeIntoLinesAndPoints) {
    MeshList meshes = listOf(cube());
    ComponentList e = extract(1, meshes, false);
    MeshList lines;
    ops::mergeComponentsToMeshes(lines, e);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->edges.size(), 12u);
    // Merged edges are stored as edges and merged vertices as points, so neither result needs
    // faces.
    EXPECT_TRUE(lines[0]->faces.empty());
    ComponentList v = extract(0, meshes, false);
    // Keeps two of the eight vertices, so that the check below shows unused ones aren't carried
    // over.
    v.erase(v.begin() + 2, v.end());
    MeshList points;
    ops::mergeComponentsToMeshes(points, v);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->points.size(), 2u);
    EXPECT_EQ(points[0]->vertices.size(), 2u);
}

TEST(ComponentShapeTest, FaceShapeAndGroupShapeAdvanceTheGenerator) {
    Shape parent;
    parent.scopeSize = {2, 3, 4};
    MeshList meshes;
    ops::getScopeMetricMeshes(parent, meshes);
    ASSERT_EQ(meshes.size(), 1u);
    ComponentList faces = extract(3, meshes, false);
    ASSERT_EQ(faces.size(), 6u);
    util::MeshEdgesCache cache;
    // Making a child draws from the parent's generator, so the state is noted between steps to see
    // each draw by itself.
    const auto seedBefore = parent.random.state;
    auto face = faces[0]->createShape(parent, 0.0, cache);
    ASSERT_TRUE(face);
    const auto afterOne = parent.random.state;
    EXPECT_NE(afterOne, seedBefore);

    ComponentList rest;
    for (std::size_t i = 1; i < faces.size(); ++i)
        rest.push_back(std::move(faces[i]));
    // Grouping takes the members out of `rest` and leaves it empty.
    auto group = ops::groupComponents(rest);
    EXPECT_TRUE(rest.empty());
    auto merged = group->createShape(parent, 0.0, cache);
    ASSERT_TRUE(merged);
    // A group made this way advances the generator too.
    EXPECT_NE(parent.random.state, afterOne);
    EXPECT_EQ(merged->geometry->getName(), "from comp split");
    ASSERT_EQ(merged->geometry->getMeshCount(), 1u);
    // The five remaining faces end up in one mesh of one shape, not in one mesh per face.
    EXPECT_EQ(merged->geometry->getMesh(0).faces.size(), 5u);
    EXPECT_TRUE(merged->trimPlanes.empty());
}

TEST(ComponentShapeTest, ScopeMetricMeshesOfEmptyGeometry) {
    Shape shape;
    MeshList meshes;
    // The list starts with a leftover mesh to show that the call replaces the contents, even when
    // the geometry has nothing to add.
    meshes.push_back(std::make_unique<Mesh>("stale"));
    shape.setGeometry(util::GeometryPtr(new util::Geometry("none", std::make_unique<Mesh>("empty"))));
    ops::getScopeMetricMeshes(shape, meshes);
    EXPECT_TRUE(meshes.empty());
}

} // namespace
