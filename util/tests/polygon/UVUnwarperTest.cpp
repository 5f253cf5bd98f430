#include "util/polygon/UVUnwarper.h"

#include "util/Geometry.h"
#include "util/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using util::Geometry;
using util::GeometryPtr;
using util::Mesh;
using util::UVUnwarper;
using util::Vector2f;
using util::Vector3f;
using Range = UVUnwarper::Range;

// Quads in the x-y plane, each from x0 to x1 (height 10) with u from u0 to u1 and v from 0 to 1,
// every corner its own UV coordinate in set 0.
struct Quad {
    float x0, x1, u0, u1;
};

Mesh quadMesh(const std::vector<Quad>& quads) {
    Mesh m("quads");
    for (const Quad& q : quads) {
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        const auto uvBase = static_cast<std::uint32_t>(m.uvSets[0].size());
        m.vertices.insert(m.vertices.end(), {{q.x0, 0, 0}, {q.x1, 0, 0}, {q.x1, 10, 0}, {q.x0, 10, 0}});
        m.uvSets[0].insert(m.uvSets[0].end(), {{q.u0, 0}, {q.u1, 0}, {q.u1, 1}, {q.u0, 1}});
        Mesh::Polygon f(std::vector<std::uint32_t>{base, base + 1, base + 2, base + 3});
        f.normal = {0, 0, 1};
        f.uvIndices[0] = {uvBase, uvBase + 1, uvBase + 2, uvBase + 3};
        m.faces.push_back(f);
    }
    return m;
}

GeometryPtr geometryOf(const Mesh& mesh) {
    return GeometryPtr(new Geometry("g", std::make_unique<Mesh>(mesh)));
}

// The scale that puts the fit transform's unit box back to the geometry's own extent (the
// scope size of a shape whose scope fits its geometry).
util::Matrixf extentScale(const Geometry& g) {
    const auto box = g.getBoundingBox();
    util::Matrixf m = util::Matrixf::identity();
    for (int a = 0; a < 3; ++a) {
        const float e = box[3 + a] - box[a];
        m.m[5 * a] = e > 0.0f ? e : 1.0f;
    }
    return m;
}

UVUnwarper unwarp(const Mesh& mesh, int direction = 0, std::size_t set = 0) {
    const GeometryPtr g = geometryOf(mesh);
    return UVUnwarper(*g, extentScale(*g), set, direction);
}

TEST(UVUnwarper, SquaresAndQuadsOfTheExamples) {
    {
        const UVUnwarper u = unwarp(quadMesh({{0, 10, 0, 1}}));
        ASSERT_EQ(u.ranges().size(), 1u);
        const Range& r = u.ranges().begin()->second;
        EXPECT_EQ(r.start, 0.0f);
        EXPECT_EQ(r.end, 1.0f);
        EXPECT_NEAR(r.scaleSum, 20.0f, 1e-4f);
        EXPECT_EQ(r.scaleCount, 2);
        EXPECT_EQ(u.minimum(), 0.0f);
        EXPECT_NEAR(u.maximum(), 10.0f, 1e-4f);
    }
    {
        const UVUnwarper u = unwarp(quadMesh({{0, 10, 0, 2}}));
        ASSERT_EQ(u.ranges().size(), 1u);
        EXPECT_NEAR(u.ranges().begin()->second.averageScale(), 5.0f, 1e-5f);
        EXPECT_NEAR(u.maximum(), 10.0f, 1e-4f);
    }
    {
        const UVUnwarper u = unwarp(quadMesh({{0, 10, 0, 1}, {10, 30, 1, 2}}));
        ASSERT_EQ(u.ranges().size(), 2u);
        const Range& a = u.ranges().begin()->second;
        const Range& b = std::next(u.ranges().begin())->second;
        EXPECT_EQ(a.unwarpedStart, 0.0f);
        EXPECT_NEAR(a.unwarpedEnd, 10.0f, 1e-4f);
        EXPECT_NEAR(b.unwarpedStart, 10.0f, 1e-4f);
        EXPECT_NEAR(b.unwarpedEnd, 30.0f, 1e-4f);
        EXPECT_NEAR(u.maximum(), 30.0f, 1e-4f);
        // The map back: 20 units in lies halfway through the second quad.
        EXPECT_NEAR(u.toCoordinate(20.0f), 1.5f, 1e-5f);
        EXPECT_NEAR(u.toCoordinate(5.0f), 0.5f, 1e-5f);
        EXPECT_EQ(u.toCoordinate(-3.0f), 0.0f);
        EXPECT_NEAR(u.toCoordinate(99.0f), 2.0f, 1e-5f);
    }
    {
        // Along v the same quads are 10 long on one interval.
        const UVUnwarper v = unwarp(quadMesh({{0, 10, 0, 1}, {10, 30, 1, 2}}), 1);
        ASSERT_EQ(v.ranges().size(), 1u);
        EXPECT_NEAR(v.maximum(), 10.0f, 1e-4f);
    }
}

TEST(UVUnwarper, EmptyAndDegenerateSetsCollectNothing) {
    const float big = std::numeric_limits<float>::max();
    Mesh flat = quadMesh({{0, 10, 0, 1}});
    for (Vector2f& uv : flat.uvSets[0])
        uv = {0.5f, 0.5f}; // zero UV area
    Mesh none = quadMesh({{0, 10, 0, 1}});
    none.uvSets[0].clear();
    for (Mesh::Polygon& f : none.faces)
        f.uvIndices[0].clear();
    for (const Mesh* m : {&flat, &none}) {
        const UVUnwarper u = unwarp(*m);
        EXPECT_TRUE(u.empty());
        EXPECT_EQ(u.minimum(), big);
        EXPECT_EQ(u.maximum(), -big);
        EXPECT_EQ(u.toCoordinate(3.0f), 3.0f);
    }
    EXPECT_TRUE(unwarp(quadMesh({{0, 10, 0, 1}}), 0, 3).empty());  // another set
    EXPECT_TRUE(unwarp(quadMesh({{0, 10, 0, 1}}), 0, 10).empty()); // no such set
}

TEST(UVUnwarper, TrianglesWithNonFiniteCoordinatesAreSkipped) {
    Mesh m = quadMesh({{0, 10, 0, 1}, {10, 20, 1, 2}});
    m.uvSets[0][5].x = std::numeric_limits<float>::quiet_NaN(); // a corner of the second quad
    const UVUnwarper u = unwarp(m);
    for (const auto& [key, r] : u.ranges()) {
        EXPECT_FALSE(std::isnan(key));
        EXPECT_TRUE(std::isfinite(r.scaleSum));
    }
    EXPECT_TRUE(std::isfinite(u.maximum()));
    // The first quad stays whole; of the second at most the triangle without the corner.
    ASSERT_FALSE(u.ranges().empty());
    EXPECT_NEAR(u.ranges().begin()->second.unwarpedEnd, 10.0f, 1e-4f);

    m.vertices[1].y = std::numeric_limits<float>::infinity();
    const UVUnwarper w = unwarp(m);
    for (const auto& [key, r] : w.ranges())
        EXPECT_TRUE(std::isfinite(key) && std::isfinite(r.unwarpedEnd));
}

struct Piece {
    float start, end, sum;
    std::int32_t count;
};

std::vector<Piece> piecesOf(const UVUnwarper::RangeCollector& c) {
    std::vector<Piece> out;
    for (const auto& [key, r] : c.ranges()) {
        EXPECT_EQ(key, r.start);
        out.push_back({r.start, r.end, r.scaleSum, r.scaleCount});
    }
    return out;
}

TEST(RangeCollector, OverlaysIntoDisjointRanges) {
    struct Case {
        const char* name;
        Piece second; // added after [2, 6] with scale 1
        std::vector<Piece> expected;
    };
    const Case cases[] = {
        {"equal", {2, 6, 3, 1}, {{2, 6, 4, 2}}},
        {"equal, scales 1 and 9: average 5", {2, 6, 9, 1}, {{2, 6, 10, 2}}},
        {"before", {0, 1, 3, 1}, {{0, 1, 3, 1}, {2, 6, 1, 1}}},
        {"touching before", {0, 2, 3, 1}, {{0, 2, 3, 1}, {2, 6, 1, 1}}},
        {"after", {7, 9, 3, 1}, {{2, 6, 1, 1}, {7, 9, 3, 1}}},
        {"touching after", {6, 9, 3, 1}, {{2, 6, 1, 1}, {6, 9, 3, 1}}},
        {"inside", {3, 4, 3, 1}, {{2, 3, 1, 1}, {3, 4, 4, 2}, {4, 6, 1, 1}}},
        {"covering", {0, 8, 3, 1}, {{0, 2, 3, 1}, {2, 6, 4, 2}, {6, 8, 3, 1}}},
        {"over the start", {0, 4, 3, 1}, {{0, 2, 3, 1}, {2, 4, 4, 2}, {4, 6, 1, 1}}},
        {"over the end", {4, 8, 3, 1}, {{2, 4, 1, 1}, {4, 6, 4, 2}, {6, 8, 3, 1}}},
        {"same start, shorter", {2, 4, 3, 1}, {{2, 4, 4, 2}, {4, 6, 1, 1}}},
        {"same end, longer", {1, 6, 3, 1}, {{1, 2, 3, 1}, {2, 6, 4, 2}}},
    };
    for (const Case& c : cases) {
        UVUnwarper::RangeCollector collector;
        collector.add(2, 6, 1);
        collector.add(c.second.start, c.second.end, c.second.sum);
        const std::vector<Piece> got = piecesOf(collector);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].start, c.expected[i].start) << c.name << " " << i;
            EXPECT_FLOAT_EQ(got[i].end, c.expected[i].end) << c.name << " " << i;
            EXPECT_FLOAT_EQ(got[i].sum, c.expected[i].sum) << c.name << " " << i;
            EXPECT_EQ(got[i].count, c.expected[i].count) << c.name << " " << i;
        }
    }

    // Near 0 pieces of 1e-8 or less can be told apart, and are dropped.
    {
        UVUnwarper::RangeCollector collector;
        collector.add(0, 1, 1);
        collector.add(5e-9f, 0.5f, 3);
        collector.add(0.5f, 1.0f + 6e-8f, 3);
        const std::vector<Piece> got = piecesOf(collector);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_FLOAT_EQ(got[0].start, 5e-9f); // [0, 5e-9] of the first range is gone
        EXPECT_EQ(got[0].count, 2);
        EXPECT_FLOAT_EQ(got[1].start, 0.5f);
        EXPECT_FLOAT_EQ(got[1].end, 1.0f);
        EXPECT_EQ(got[1].count, 2);
        EXPECT_FLOAT_EQ(got[2].start, 1.0f); // 6e-8 past the end is kept
        EXPECT_EQ(got[2].count, 1);
    }

    // One interval over several stored ranges and the gaps between them.
    UVUnwarper::RangeCollector collector;
    collector.add(1, 2, 1);
    collector.add(3, 4, 2);
    collector.add(0, 5, 10);
    const std::vector<Piece> got = piecesOf(collector);
    const std::vector<Piece> expected{{0, 1, 10, 1}, {1, 2, 11, 2}, {2, 3, 10, 1}, {3, 4, 12, 2}, {4, 5, 10, 1}};
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_FLOAT_EQ(got[i].start, expected[i].start);
        EXPECT_FLOAT_EQ(got[i].end, expected[i].end);
        EXPECT_FLOAT_EQ(got[i].sum, expected[i].sum);
        EXPECT_EQ(got[i].count, expected[i].count);
    }
}

// Strips of quads with contiguous u intervals and random widths, some quads repeated: the total
// length is the sum of the widths, and the ranges are disjoint and ordered.
TEST(UVUnwarper, StripsOfRandomWidthsSumUp) {
    std::mt19937 random(20261219);
    std::uniform_real_distribution<float> width(0.5f, 8.0f);
    std::uniform_real_distribution<float> span(0.05f, 1.5f);
    std::uniform_int_distribution<int> count(1, 40);
    for (int trial = 0; trial < 30; ++trial) {
        std::vector<Quad> quads;
        double total = 0.0;
        float x = 0.0f, u = 0.0f;
        const int n = count(random);
        for (int i = 0; i < n; ++i) {
            const float w = width(random), du = span(random);
            const Quad q{x, x + w, u, u + du};
            quads.push_back(q);
            if (random() % 4 == 0)
                quads.push_back(q); // the same quad twice: same intervals, same scale
            total += static_cast<double>(q.x1 - q.x0);
            x = q.x1;
            u = q.u1;
        }
        const GeometryPtr g = geometryOf(quadMesh(quads));
        // Positions as stored: the fit transform is undone by the extent scale.
        const UVUnwarper unwarper(*g, extentScale(*g), 0, 0);
        EXPECT_NEAR(unwarper.maximum(), total, 1e-5 * total) << "trial " << trial;
        float previousEnd = -std::numeric_limits<float>::max();
        for (const auto& [key, r] : unwarper.ranges()) {
            EXPECT_LT(r.start, r.end);
            EXPECT_GE(r.start, previousEnd);
            previousEnd = r.end;
        }
    }
}

} // namespace
