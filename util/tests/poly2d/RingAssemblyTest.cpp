// Part extraction: cycles traced from interior half-edges become records with one outer ring and
// simple holes, ordered by their smallest input vertex identifier.
#include "Poly2dRecords.h"

#include "util/poly2d/BoundaryCycle.h"
#include "util/poly2d/EdgeGraph.h"
#include "util/poly2d/InputSpaceVertices.h"
#include "util/poly2d/PartExtraction.h"
#include "util/poly2d/PolygonPointTransformer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace util {
inline void PrintTo(const Vector2<double>& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
} // namespace util

namespace {

using namespace poly2dtest;

struct Extracted {
    p2::EdgeGraph graph;
    p2::InputSpaceVertices vertices;
    Records input;
    p2::MultiPolygonList records;
    std::vector<std::uint32_t> sources;
    ~Extracted() {
        for (p2::MultiPolygon* record : records)
            delete record;
    }
    // Every interior half-edge of the records' graph, extracted.
    bool run(const std::vector<std::vector<Ring>>& polygons) {
        for (const auto& rings : polygons) {
            input.add(makeRecord(rings));
            vertices.inputRows.adoptColumns(input.list.back()->vertices, {}, false);
        }
        p2::TransformToSplitSpace transform({1, 0}, {0, 0});
        for (std::uint32_t j = 0; j < input.list.size(); ++j)
            EXPECT_TRUE(graph.addMultiPolygon(*input.list[j], j, transform, vertices));
        std::vector<std::uint64_t> selection(graph.interior.words(),
                                             graph.interior.words() + graph.interior.usedWords());
        return p2::extractParts(selection.data(), graph, vertices, records, sources);
    }
    std::vector<std::vector<Ring>> rings() const {
        std::vector<std::vector<Ring>> result;
        for (const p2::MultiPolygon* record : records) {
            result.emplace_back();
            for (std::uint32_t r = 0; r < record->rings.size(); ++r)
                result.back().push_back(ringOf(*record, r));
        }
        return result;
    }
};

TEST(RingAssembly, RecordsHaveOneOuterRingSimpleHolesAndAStableOrder) {
    const Ring outer10 = square(0, 0, 10, 10);
    struct Case {
        const char* name;
        std::vector<std::vector<Ring>> input;
        std::vector<std::vector<Ring>> expected;
        std::vector<std::uint32_t> sources;
    };
    const Case cases[] = {
        {"one square, first vertex the smallest identifier",
         {{{{1, 0}, {1, 1}, {0, 1}, {0, 0}}}},
         {{{{1, 0}, {1, 1}, {0, 1}, {0, 0}}}},
         {0}},
        {"square with a hole inside",
         {{square(0, 0, 4, 4), clockwiseSquare(1, 1, 3, 3)}},
         {{square(0, 0, 4, 4), clockwiseSquare(1, 1, 3, 3)}},
         {0}},
        {"two separate squares in input order",
         {{square(5, 0, 6, 1)}, {square(0, 0, 1, 1)}},
         {{square(5, 0, 6, 1)}, {square(0, 0, 1, 1)}},
         {0, 1}},
        {"hole touching the outer ring at a vertex",
         {{{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}}, {{0, 2}, {2, 3}, {2, 1}}}},
         {{{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}, {2, 3}, {2, 1}, {0, 2}}}},
         {0}},
        {"holes touching each other",
         {{square(0, 0, 6, 4), {{1, 1}, {1, 3}, {3, 2}}, {{3, 2}, {5, 3}, {5, 1}}}},
         {{square(0, 0, 6, 4), {{1, 1}, {1, 3}, {3, 2}}, {{3, 2}, {5, 3}, {5, 1}}}},
         {0}},
        {"self-touching hole",
         {{square(0, 0, 6, 4), {{1, 1}, {1, 3}, {3, 2}, {5, 3}, {5, 1}, {3, 2}}}},
         {{square(0, 0, 6, 4), {{1, 1}, {1, 3}, {3, 2}}, {{3, 2}, {5, 3}, {5, 1}}}},
         {0}},
        {"island not touching its hole",
         {{outer10, clockwiseSquare(2, 2, 8, 8)}, {square(4, 4, 6, 6)}},
         {{outer10, clockwiseSquare(2, 2, 8, 8)}, {square(4, 4, 6, 6)}},
         {0, 1}},
        {"island touching its hole once is spliced",
         {{outer10, {{2, 2}, {2, 5}, {2, 8}, {8, 8}, {8, 2}}}, {{{2, 5}, {4, 4}, {4, 6}}}},
         {{outer10, {{2, 2}, {2, 5}, {4, 4}, {4, 6}, {2, 5}, {2, 8}, {8, 8}, {8, 2}}}},
         {0}},
        {"island touching its hole twice makes two holes",
         {{outer10, {{2, 2}, {2, 5}, {2, 8}, {8, 8}, {8, 5}, {8, 2}}}, {{{2, 5}, {5, 4}, {8, 5}, {5, 6}}}},
         {{outer10, {{2, 2}, {2, 5}, {5, 4}, {8, 5}, {8, 2}}, {{2, 5}, {2, 8}, {8, 8}, {8, 5}, {5, 6}}}},
         {0}},
        // The island's own hole touches it where it touches its hole, and its trace starts away from
        // that point: the island passes it twice. Its loop around the pocket becomes a hole of the
        // outer ring, the rest is spliced.
        {"island passing a touching point twice",
         {{outer10, {{2, 2}, {2, 5}, {2, 8}, {8, 8}, {8, 2}}},
          {{{4, 3}, {6, 5}, {4, 7}, {2, 5}}, {{2, 5}, {4, 6}, {5, 5}, {4, 4}}}},
         {{outer10,
           {{2, 2}, {2, 5}, {4, 3}, {6, 5}, {4, 7}, {2, 5}, {2, 8}, {8, 8}, {8, 2}},
           {{2, 5}, {4, 6}, {5, 5}, {4, 4}}}},
         {0}},
        // After the first splice the hole passes the point twice; the second island goes in at the
        // pass whose corner holds it.
        {"two islands touching their hole at one point",
         {{outer10, {{2, 2}, {2, 5}, {2, 8}, {8, 8}, {8, 2}}}, {{{2, 5}, {4, 6}, {4, 7}}}, {{{2, 5}, {4, 3}, {4, 4}}}},
         {{outer10, {{2, 2}, {2, 5}, {4, 3}, {4, 4}, {2, 5}, {4, 6}, {4, 7}, {2, 5}, {2, 8}, {8, 8}, {8, 2}}}},
         {0}},
        // The first island touches only the second, which touches the hole: it goes in on the pass
        // after the second's splice.
        {"island touching an island that touches the hole",
         {{outer10, {{2, 2}, {2, 5}, {2, 8}, {8, 8}, {8, 2}}}, {{{4, 6}, {6, 6}, {5, 7}}}, {{{2, 5}, {4, 4}, {4, 6}}}},
         {{outer10, {{2, 2}, {2, 5}, {4, 4}, {4, 6}, {6, 6}, {5, 7}, {4, 6}, {2, 5}, {2, 8}, {8, 8}, {8, 2}}}},
         {0}},
        // The first island re-forms the hole into two; the second goes into the one around it.
        {"island of a hole re-formed by another island",
         {{outer10, {{2, 2}, {2, 5}, {2, 8}, {8, 8}, {8, 5}, {8, 2}, {5, 2}}},
          {{{2, 5}, {5, 4}, {8, 5}, {5, 6}}},
          {{{5, 2}, {6, 3}, {4, 3}}}},
         {{outer10,
           {{2, 2}, {2, 5}, {5, 4}, {8, 5}, {8, 2}, {5, 2}, {6, 3}, {4, 3}, {5, 2}},
           {{2, 5}, {2, 8}, {8, 8}, {8, 5}, {5, 6}}}},
         {0}},
        // Every ring starts at the touching point, so each is traced as a cycle of its own; after the
        // first splice the outer ring passes the point twice and the second hole goes in at the pass
        // whose corner holds it.
        {"two holes touching the outer ring at one point",
         {{{{0, 3}, {0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{0, 3}, {2, 5}, {2, 4}}, {{0, 3}, {2, 2}, {2, 1}}}},
         {{{{0, 3}, {0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 3}, {2, 5}, {2, 4}, {0, 3}, {2, 2}, {2, 1}}}},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted e;
        ASSERT_TRUE(e.run(c.input));
        EXPECT_EQ(e.rings(), c.expected);
        EXPECT_EQ(e.sources, c.sources);
        double inputArea = 0;
        for (const p2::MultiPolygon* record : e.input.list)
            inputArea += recordArea(*record);
        EXPECT_EQ(partArea(e.records), inputArea);
    }
}

TEST(RingAssembly, PartWithoutKnownInputRecordTakesRecordZero) {
    p2::EdgeGraph graph;
    p2::InputSpaceVertices vertices;
    auto* positions = new p2::MultiPolygon::Positions({0, 0});
    vertices.inputRows.addColumn(positions, 1, "position 2D", true);
    vertices.inputRows.resize(4);
    const Ring ring = square(0, 0, 1, 1);
    std::uint32_t points[4];
    for (std::uint32_t k = 0; k < 4; ++k) {
        (*positions)[k] = ring[k];
        points[k] = graph.addPoint(ring[k]).first;
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t h = graph.addEdge(points[k], points[(k + 1) % 4]);
        graph.interior.set(h, true);
        graph.edge[h].corner = graph.addCorner(k);
    }
    std::vector<std::uint64_t> selection(graph.interior.words(), graph.interior.words() + 1);
    p2::MultiPolygonList records;
    std::vector<std::uint32_t> sources;
    ASSERT_TRUE(p2::extractParts(selection.data(), graph, vertices, records, sources));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(sources, std::vector<std::uint32_t>{0});
    EXPECT_EQ(ringOf(*records[0], 0), ring);
    delete records[0];

    // A selected half-edge without corner fails the extraction.
    graph.edge[0].corner = p2::unknownIndex;
    EXPECT_FALSE(p2::extractParts(selection.data(), graph, vertices, records, sources));
    EXPECT_EQ(records.size(), 1u);
}

TEST(RingAssembly, InteriorPointLiesStrictlyInside) {
    p2::InputSpaceVertices unused;
    struct Case {
        const char* name;
        Ring ring;
    };
    const Case cases[] = {
        {"triangle", {{0, 0}, {4, 0}, {0, 4}}},
        {"convex", square(0, 0, 2, 2)},
        // The first convex corner's triangle holds the reflex vertex (1, 1).
        {"arrow", {{0, 0}, {4, 0}, {1, 1}, {0, 4}}},
        // ... and the comb's tooth corner (4, 1).
        {"comb", {{0, 0}, {6, 0}, {6, 4}, {5, 4}, {5, 1}, {4, 1}, {4, 4}, {0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<P> positions = c.ring;
        p2::BoundaryCycle cycle;
        for (std::uint32_t k = 0; k < c.ring.size(); ++k)
            cycle.appendVertex(k, k, false, k);
        cycle.orientation = 1;
        const auto point = cycle.interiorPoint(positions.data());
        ASSERT_TRUE(point.has_value());
        EXPECT_TRUE(p2::pointInCycle(cycle, positions.data(), *point));
        for (std::uint32_t k = 0; k < c.ring.size(); ++k)
            EXPECT_NE(*point, c.ring[k]);
    }
    p2::BoundaryCycle line;
    std::vector<P> collinear{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    for (std::uint32_t k = 0; k < 4; ++k)
        line.appendVertex(k, k, false, k);
    line.orientation = 1;
    EXPECT_FALSE(line.interiorPoint(collinear.data()).has_value());
}

} // namespace
