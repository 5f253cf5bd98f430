// The area split: exact cut positions, the rings of each part, copies, errors and the vertex
// attributes of cut vertices.
#include "Poly2dRecords.h"

#include "util/poly2d/AreaSplit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace util {
// It stands in namespace util so that GoogleTest finds it by argument-dependent lookup. A failed
// ring comparison then prints coordinates.
inline void PrintTo(const Vector2<double>& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
} // namespace util

namespace {

using namespace poly2dtest;
// As the area of a last cut it asks for more than any input here holds, so that cut takes whatever
// the earlier ones left. As a coordinate it makes the area overflow in the bad input test.
constexpr double largest = std::numeric_limits<double>::max();
using PartRings = std::vector<std::vector<std::vector<Ring>>>; // part, record, ring

// Copies the output into nested vectors that compare with ==. Part order, record order, ring order
// and the vertex each ring starts at therefore all count, not just the shape.
PartRings ringsOf(const Parts& parts) {
    PartRings result;
    for (const p2::MultiPolygonList* part : parts.lists) {
        result.emplace_back();
        for (const p2::MultiPolygon* record : *part) {
            result.back().emplace_back();
            for (std::uint32_t r = 0; r < record->rings.size(); ++r)
                result.back().back().push_back(ringOf(*record, r));
        }
    }
    return result;
}

// Runs one split in its constructor and keeps the input beside the result, so that a test can
// still compare the output records with the ones they came from.
struct Split {
    Records input;
    Parts parts;
    std::wstring message;
    bool ok = false;
    Split(const std::vector<std::vector<Ring>>& polygons, std::vector<p2::AreaCut> cuts, P axis = {1, 0},
          bool attributes = false) {
        for (const auto& rings : polygons)
            input.add(makeRecord(rings, attributes));
        ok = p2::AreaSplit(input.list, axis, cuts, parts.lists, &message);
    }
};

// The expected coordinates are compared exactly, without a tolerance. The inputs are chosen so
// that each cut falls on a number a double holds exactly, such as 0.25 or 2.
TEST(AreaSplit, PartsHaveTheWantedAreasAndExactRings) {
    const Ring unit = square(0, 0, 1, 1);
    struct Case {
        const char* name;
        std::vector<std::vector<Ring>> input;
        std::vector<p2::AreaCut> cuts;
        P axis;
        PartRings expected;
    };
    // Worked example, the hole case: the outer square has area 16 and the hole 4, so a cut of 6 is
    // half of the 12. The strip from x = 0 to 1 gives 4; beyond it the hole leaves a height of 2,
    // so the missing 2 are reached at x = 2. The hole is cut open there, and each part becomes a
    // single ring of eight vertices. In the L-shaped case the left column, 1 wide and 2 high, has
    // the wanted area 2, so the line falls on the input edge at x = 1.
    const Case cases[] = {
        {"quarter and the rest",
         {{unit}},
         {{0.25, false}, {largest, false}},
         {1, 0},
         {{{{{0, 0}, {0.25, 0}, {0.25, 1}, {0, 1}}}}, {{{{1, 0}, {1, 1}, {0.25, 1}, {0.25, 0}}}}}},
        {"two quarters leave the rest out",
         {{unit}},
         {{0.25, false}, {0.25, false}},
         {1, 0},
         // Only cut vertices: the ring starts at the first traced one.
         {{{{{0, 0}, {0.25, 0}, {0.25, 1}, {0, 1}}}}, {{{{0.25, 1}, {0.25, 0}, {0.5, 0}, {0.5, 1}}}}}},
        {"relative half", {{unit}}, {{0.5, true}}, {1, 0}, {{{{{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}}}}}},
        {"axis y follows increasing y",
         {{unit}},
         {{0.25, false}, {largest, false}},
         {0, 1},
         {{{{{0, 0}, {1, 0}, {1, 0.25}, {0, 0.25}}}}, {{{{1, 1}, {0, 1}, {0, 0.25}, {1, 0.25}}}}}},
        {"cut through vertices reuses them",
         {{{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}}},
         {{1, false}, {largest, false}},
         {1, 0},
         {{{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}}, {{{{1, 0}, {2, 0}, {2, 1}, {1, 1}}}}}},
        {"input edge on the cut line bounds both parts",
         {{{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}},
         {{2, false}, {largest, false}},
         {1, 0},
         {{{{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {0, 2}}}}, {{{{2, 0}, {2, 1}, {1, 1}, {1, 0}}}}}},
        {"shared edge on the cut line",
         {{unit}, {square(1, 0, 2, 1)}},
         {{1, false}, {largest, false}},
         {1, 0},
         {{{unit}}, {{square(1, 0, 2, 1)}}}},
        {"cut through a hole opens it",
         {{square(0, 0, 4, 4), clockwiseSquare(1, 1, 3, 3)}},
         {{6, false}, {largest, false}},
         {1, 0},
         {{{{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {2, 3}, {2, 4}, {0, 4}}}},
          {{{{4, 0}, {4, 4}, {2, 4}, {2, 3}, {3, 3}, {3, 1}, {2, 1}, {2, 0}}}}}},
        {"left side from -0.0 to +0.0",
         {{{{-0.0, 0}, {1, 0}, {1, 1}, {0.0, 1}}}},
         {{0.5, false}, {largest, false}},
         {1, 0},
         {{{{{-0.0, 0}, {0.5, 0}, {0.5, 1}, {0.0, 1}}}}, {{{{1, 0}, {1, 1}, {0.5, 1}, {0.5, 0}}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Split split(c.input, c.cuts, c.axis);
        // The message is converted to a narrow string so that a failure shows why the split
        // refused the case.
        ASSERT_TRUE(split.ok) << std::string(split.message.begin(), split.message.end());
        EXPECT_EQ(ringsOf(split.parts), c.expected);
    }
}

// Left of x the triangle holds 2x - x * x / 2. Setting this to 1, half of its area 2, gives x = 2
// - sqrt(2), about 0.586. Here the height changes along the axis, so the position comes from a
// quadratic and not from a division.
TEST(AreaSplit, QuadraticStripPutsTheTriangleCutAtTwoMinusRootTwo) {
    Split split({{{{0, 0}, {2, 0}, {0, 2}}}}, {{1, false}, {largest, false}});
    ASSERT_TRUE(split.ok);
    ASSERT_EQ(split.parts.lists.size(), 2u);
    const std::vector<Ring> first = ringsOf(split.parts)[0][0];
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].size(), 4u);
    EXPECT_NEAR(first[0][1].x, 2 - std::sqrt(2.0), 1e-12);
    // The root itself is compared with a tolerance, but both ends of the cut must have bitwise
    // equal or at least == equal x, or the cut edge would not be straight along y.
    EXPECT_EQ(first[0][1].x, first[0][2].x);
    EXPECT_NEAR(partArea(*split.parts.lists[0]), 1, 1e-12);
    EXPECT_NEAR(partArea(*split.parts.lists[1]), 1, 1e-12);
}

// The two unit squares have area 2. The cut lists are no cut at all, exactly the whole area, a
// first cut of 5 that leaves nothing for the second, and a relative cut of 1. Each must give one
// part, with no empty part for a cut that found nothing left.
TEST(AreaSplit, NothingToCutGivesAnExactCopy) {
    for (const std::vector<p2::AreaCut>& cuts :
         {std::vector<p2::AreaCut>{}, {{2, false}}, {{5, false}, {1, false}}, {{1, true}}}) {
        Split split({{square(0, 0, 1, 1)}, {square(2, 0, 3, 1)}}, cuts, {1, 0}, true);
        ASSERT_TRUE(split.ok);
        ASSERT_EQ(split.parts.lists.size(), 1u);
        const p2::MultiPolygonList& copy = *split.parts.lists[0];
        ASSERT_EQ(copy.size(), 2u);
        for (std::size_t r = 0; r < 2; ++r) {
            // The output records are objects of their own, not the input's pointers handed on.
            EXPECT_NE(copy[r], split.input.list[r]);
            EXPECT_EQ(ringOf(*copy[r], 0), ringOf(*split.input.list[r], 0));
            EXPECT_EQ(copy[r]->vertices.entries().size(), split.input.list[r]->vertices.entries().size());
            // The cached positions pointer must refer to the copy's own column 1. One carried over
            // from the input record would read the wrong record's vertices.
            EXPECT_EQ(copy[r]->positions, copy[r]->vertices.column(1));
        }
    }
}

// The messages are compared as whole strings, so a changed wording or number format fails here.
TEST(AreaSplit, BadInputFailsWithItsMessage) {
    struct Case {
        const char* name;
        std::vector<std::vector<Ring>> input;
        std::vector<p2::AreaCut> cuts;
        const wchar_t* message;
    };
    // In the zero cut case the bad area comes second, after a valid one. In the case with a vertex
    // on another record's edge the areas are 4 and 0.5, both symmetric about x = 1, so the cut of
    // 2.25, half of the total, runs through the triangle's vertex (1, 2), which lies inside the
    // square's top edge. The infinite case overflows when largest is multiplied by largest.
    const Case cases[] = {
        {"empty input", {}, {{1, false}}, L"AreaSplit : Input multipolygon is empty."},
        {"zero cut",
         {{square(0, 0, 1, 1)}},
         {{0.5, false}, {0, false}},
         L"AreaSplit : The cut's area must be positive."},
        {"negative relative cut",
         {{square(0, 0, 1, 1)}},
         {{-0.5, true}},
         L"AreaSplit : The cut's area must be positive."},
        {"records repeating an edge",
         {{square(0, 0, 1, 1)}, {{{0, 0}, {1, 0}, {1, -1}}}},
         {{0.5, false}},
         L"AreaSplit : Input polygons overlap."},
        {"cut point on a vertex inside another record's edge",
         {{square(0, 0, 2, 2)}, {{{1, 2}, {1.5, 3}, {0.5, 3}}}},
         {{2.25, false}},
         L"AreaSplit : Outputting the parts below the cut at 1.000000 failed."},
        {"infinite area",
         {{{{0, 0}, {largest, 0}, {largest, largest}, {0, largest}}}},
         {{0.5, false}},
         L"AreaSplit : Computing the input's area failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Split split(c.input, c.cuts);
        EXPECT_FALSE(split.ok);
        EXPECT_EQ(split.message, c.message);
        // A failure hands out no parts, also when it is found only while a part is being output.
        EXPECT_TRUE(split.parts.lists.empty());
    }
}

// The stack is 2 high, so the cut of 0.75 lies at x = 0.375. At the shared edge it makes one
// vertex per record at the same point (0.375, 1): the lower one must get UV (0.375, 1), the upper
// one (10.375, 11). Mixing attributes across the seam would show in either.
TEST(AreaSplit, CutVerticesInterpolateAttributesPerFaceAndKeepSeams) {
    // Two squares stacked; the upper one's UVs are offset by 10, so the shared edge is a seam.
    Records input;
    input.add(makeRecord({square(0, 0, 1, 1)}, true));
    input.add(makeRecord({square(0, 1, 1, 2)}, true));
    auto* uv = dynamic_cast<p2::PropertyDataVector<util::Vector2<float>>*>(input.list[1]->vertices.column(uvColumnId));
    for (std::uint32_t k = 0; k < 4; ++k)
        (*uv)[k] = {(*uv)[k].x + 10, (*uv)[k].y + 10};
    // Different source numbers in the two records show whether each output record took them from
    // its own input record.
    input.list[0]->sourceMesh = 7;
    input.list[0]->sourceFace = 3;
    input.list[1]->sourceMesh = 8;
    input.list[1]->sourceFace = 4;
    Parts parts;
    std::wstring message;
    ASSERT_TRUE(p2::AreaSplit(input.list, {1, 0}, {{0.75, false}, {largest, false}}, parts.lists, &message));
    ASSERT_EQ(parts.lists.size(), 2u);
    for (const p2::MultiPolygonList* part : parts.lists) {
        // Both squares reach across the cut, so each part has a piece of both, in input order.
        ASSERT_EQ(part->size(), 2u);
        for (std::size_t r = 0; r < 2; ++r) {
            const p2::MultiPolygon& record = *(*part)[r];
            EXPECT_EQ(record.sourceMesh, 7u + r);
            EXPECT_EQ(record.sourceFace, 3 + std::int32_t(r));
            const auto* positions = dynamic_cast<const p2::MultiPolygon::Positions*>(record.vertices.column(1));
            const auto* p3 = dynamic_cast<const p2::PropertyDataVector<util::Vector3<float>>*>(
                record.vertices.column(position3dColumnId));
            const auto* uvs =
                dynamic_cast<const p2::PropertyDataVector<util::Vector2<float>>*>(record.vertices.column(uvColumnId));
            // Stops before the null pointers would be dereferenced below if a column got lost or
            // changed its type.
            ASSERT_TRUE(positions && p3 && uvs);
            const float offset = r == 0 ? 0.0f : 10.0f;
            // The attributes are linear in the position, so one formula holds for kept vertices
            // and for interpolated cut vertices alike.
            for (std::uint64_t v = 0; v < record.vertices.count(); ++v) {
                const P p = (*positions)[v];
                EXPECT_FLOAT_EQ((*p3)[v].x, float(p.x));
                EXPECT_FLOAT_EQ((*p3)[v].y, float(p.y));
                EXPECT_FLOAT_EQ((*p3)[v].z, float(p.x + p.y));
                EXPECT_FLOAT_EQ((*uvs)[v].x, float(p.x) + offset);
                EXPECT_FLOAT_EQ((*uvs)[v].y, float(p.y) + offset);
            }
        }
    }
}

TEST(AreaSplit, ManyCutsPartitionAnIrregularPolygon) {
    // A comb with a hole: the parts' areas add up and each is the wanted one.
    const std::vector<std::vector<Ring>> input{
        {{{0, 0}, {7, 0}, {7, 5}, {6, 5}, {6, 1}, {5, 1}, {5, 5}, {3, 5}, {1.5, 3}, {0, 5}},
         {{1, 0.5}, {1, 2}, {2.5, 1}}}};
    std::vector<p2::AreaCut> cuts;
    for (int k = 0; k < 9; ++k)
        cuts.push_back({2.0, false});
    cuts.push_back({largest, false});
    Split split(input, cuts);
    ASSERT_TRUE(split.ok);
    // The 7 x 5 box less the slot (4), the notch between the two left tips (3) and the triangular
    // hole (1.125) leaves 26.875. Nine cuts of 2 take 18, so the tenth part holds 8.875.
    const double total = 7 * 5 - 1 * 4 - 0.5 * 3 * 2 - 0.5 * 1.5 * 1.5;
    ASSERT_EQ(split.parts.lists.size(), 10u);
    double sum = 0;
    for (std::size_t k = 0; k < 10; ++k) {
        const double area = partArea(*split.parts.lists[k]);
        EXPECT_NEAR(area, k < 9 ? 2.0 : total - 18, 1e-12) << k;
        sum += area;
    }
    EXPECT_NEAR(sum, total, 1e-12);
}

} // namespace
