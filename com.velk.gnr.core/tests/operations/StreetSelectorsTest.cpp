/*
 * Checks how the edges of a lot face are sorted into street, left, right and back, and which
 * directions each street selector then accepts. The helpers build a one-face shape and classify it
 * from a set of street edge indices; the tests compare the edge types of the first face or probe
 * the result with direction vectors. The last test goes through an operation context, first
 * without a classification and then with one.
 */
#include "operations/component/StreetSelectors.h"

#include "gnrtest/FakeOperationContext.h"

#include "util/Geometry.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>

namespace {

using core::Shape;
using core::ops::InitialShapeSelectors;
using core::ops::StreetEdgeType;
using util::Mesh;
using util::Vector3f;
using T = StreetEdgeType;
namespace ops = core::ops;

constexpr float DEG = 0.017453292f;

// A lot face over the points (counter-clockwise seen from above) as the initial shape.
Shape lot(const std::vector<Vector3f>& points) {
    std::vector<std::uint32_t> ring;
    // Testing before decrementing lets the unsigned index reach 0 without wrapping. The square
    // gives the ring 3, 2, 1, 0, so edge 0 runs from (10, 0, 0) to (10, 0, 10) and faces +x;
    // another order would renumber the edges that the expectations rely on.
    for (std::uint32_t i = static_cast<std::uint32_t>(points.size()); i-- > 0;)
        ring.push_back(i);
    auto m = std::make_unique<Mesh>("lot", points, std::vector<Mesh::Polygon>{Mesh::Polygon(ring)});
    util::mesh::updateFaceNormals(*m);
    Shape s;
    s.setGeometry(util::GeometryPtr(new util::Geometry("lot", std::move(m))));
    s.fitScopeToGeometry();
    return s;
}

// The square lot: edge 0 faces +x, 1 faces +z, 2 faces -x, 3 faces -z.
Shape square() {
    return lot({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}});
}

InitialShapeSelectors classify(const Shape& shape, std::set<std::uint32_t> streets) {
    // A width above zero marks a street edge. The callback refers to the local set, so it is valid
    // only until this function returns.
    return InitialShapeSelectors(shape, [&streets](std::uint32_t k) { return streets.count(k) ? 7.5 : 0.0; });
}

std::vector<T> typesOf(const InitialShapeSelectors& s) {
    std::vector<T> out;
    for (const auto& e : s.edges.at(0))
        out.push_back(e.type);
    return out;
}

TEST(StreetSelectorsTest, EdgeTypesOfOneTwoAndNoStreets) {
    const Shape shape = square();
    EXPECT_EQ(typesOf(classify(shape, {1})), (std::vector<T>{T::LEFT, T::STREET, T::RIGHT, T::BACK}));
    // Edges 0 and 2 each lie between both streets. The result fits street 1 claiming its two
    // neighbours, 0 as left and 2 as right, before street 3 is handled.
    EXPECT_EQ(typesOf(classify(shape, {1, 3})), (std::vector<T>{T::LEFT, T::STREET, T::RIGHT, T::STREET}));
    EXPECT_EQ(typesOf(classify(shape, {})), (std::vector<T>{T::BACK, T::BACK, T::BACK, T::BACK}));
    // Normals are filled in even when no edge is a street.
    const InitialShapeSelectors none = classify(shape, {});
    EXPECT_NEAR(none.edges[0][1].normal.z, 1.0f, 1e-6f);
}

TEST(StreetSelectorsTest, SelectorsByDirection) {
    const Shape shape = square();
    const InitialShapeSelectors one = classify(shape, {1});
    struct Case {
        Vector3f p;
        std::set<std::int32_t> selected; // street selector numbers 1 to 7
    };
    // Selectors 1 and 2 are not complements: 15 degrees off the street normal matches neither,
    // while the wider selector 3 still accepts it.
    const std::vector<Case> cases{
        {{0, 0, 1}, {1, 3}},
        {{0, 0, -1}, {2, 4}},
        {{1, 0, 0}, {2, 5, 7}},
        {{-1, 0, 0}, {2, 6, 7}},
        {{std::sin(10 * DEG), 0, std::cos(10 * DEG)}, {1, 3}},
        {{std::sin(15 * DEG), 0, std::cos(15 * DEG)}, {3}},
        // Nearly vertical: nothing, although its projection would face the street.
        {{0, 0.99f, std::sqrt(1 - 0.99f * 0.99f)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y << " " << c.p.z);
        std::set<std::int32_t> selected;
        for (std::int32_t t = 1; t <= 7; ++t) {
            if (one.matches(t, c.p))
                selected.insert(t);
        }
        EXPECT_EQ(selected, c.selected);
    }
    EXPECT_THROW(one.matches(0, {0, 0, 1}), std::runtime_error);
    EXPECT_THROW(one.matches(8, {0, 0, 1}), std::runtime_error);
    const InitialShapeSelectors none = classify(shape, {});
    // Without streets each edge is a back edge, so even +z counts as back.
    EXPECT_FALSE(none.matches(1, {0, 0, 1}));
    EXPECT_TRUE(none.matches(4, {0, 0, 1}));
    const InitialShapeSelectors empty(Shape(), [](std::uint32_t) { return 1.0; });
    EXPECT_EQ(empty.edges.size(), 6u); // the default cube: six faces
}

TEST(StreetSelectorsTest, SideWalkEndsAtAnEdgeTurnedBackBy135Degrees) {
    for (const float turn : {134.0f, 136.0f}) {
        SCOPED_TRACE(turn);
        // Street edge 0 runs along +x; edge 1 turns by 90 degrees, edge 2 by `turn`.
        const Vector3f v2{10, 0, 5};
        const Vector3f v3{v2.x + 5 * std::cos(turn * DEG), 0, v2.z + 5 * std::sin(turn * DEG)};
        std::vector<Vector3f> points{{0, 0, 0}, {10, 0, 0}, v2, v3};
        // The ring is given directly, so edge k starts at point k.
        Mesh m("lot", points, std::vector<Mesh::Polygon>{Mesh::Polygon({0, 1, 2, 3})});
        util::mesh::updateFaceNormals(m);
        Shape s;
        s.setGeometry(util::GeometryPtr(new util::Geometry("lot", std::make_unique<Mesh>(m))));
        s.fitScopeToGeometry();
        // At 134 degrees the backward walk passes edge 3 (turned back about 127 degrees), edge 2
        // and edge 1, leaving nothing for the forward walk. At 136 it stops at edge 2, which stays
        // a back edge, and the forward walk takes edge 1 as right.
        const auto types = typesOf(classify(s, {0}));
        // The backward walk (from the edge before the street) runs first.
        if (turn < 135.0f)
            EXPECT_EQ(types, (std::vector<T>{T::STREET, T::LEFT, T::LEFT, T::LEFT}));
        else
            EXPECT_EQ(types, (std::vector<T>{T::STREET, T::RIGHT, T::BACK, T::LEFT}));
    }
}

TEST(StreetSelectorsTest, FallbackWithoutClassificationAndWithOne) {
    Shape shape;
    gnrtest::FakeOperationContext context(shape);
    // With no classification set, fixed axes decide: 43 accepts +z as front, but 41 rejects the
    // same direction.
    EXPECT_FALSE(ops::testStreetSelector(context, 41, {0, 0, 1}));
    EXPECT_TRUE(ops::testStreetSelector(context, 42, {0, 0, 1}));
    EXPECT_FALSE(ops::testStreetSelector(context, 42, {0, 1, 0}));
    EXPECT_TRUE(ops::testStreetSelector(context, 43, {0, 0, 1}));
    EXPECT_TRUE(ops::testStreetSelector(context, 44, {0, 0, -1}));
    EXPECT_TRUE(ops::testStreetSelector(context, 45, {-1, 0, 0}));
    EXPECT_TRUE(ops::testStreetSelector(context, 46, {1, 0, 0}));
    EXPECT_TRUE(ops::testStreetSelector(context, 47, {1, 0, 0}));
    EXPECT_THROW(ops::testStreetSelector(context, 48, {1, 0, 0}), std::domain_error);
    const Shape lotShape = square();
    const InitialShapeSelectors one = classify(lotShape, {1});
    // The context holds a plain pointer to this local, which must stay alive during the calls
    // below.
    context.streetSelectors = &one;
    EXPECT_TRUE(ops::testStreetSelector(context, 41, {0, 0, 1}));
    EXPECT_FALSE(ops::testStreetSelector(context, 43, {1, 0, 0}));
}

} // namespace
