/*
 * Feeds fixed rings to splitToConvexPolygons and compares the returned flag and the appended
 * parts, including their order and starting vertex. The pass limit comes from a hook that returns
 * a file-level variable; ScopedPassLimit sets that variable and resets it, so a small staircase is
 * enough to reach the limit. Staircases of k steps tie the number of passes to the size of the
 * input.
 */
#include "util/polygon/ConvexSplit.h"
#include "PolygonTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Zero means no override, so the shipped limit applies.
int gPassLimitOverride = 0;

// Lowers the pass limit of splitToConvexPolygons while in scope.
class ScopedPassLimit {
public:
    explicit ScopedPassLimit(int limit) { gPassLimitOverride = limit; }
    // Resets to zero rather than to the previous value, so scopes must not be nested: the inner
    // one would end the outer limit too.
    ~ScopedPassLimit() { gPassLimitOverride = 0; }
    // A copy would reset the limit when it is destroyed, while the original is still in scope.
    ScopedPassLimit(const ScopedPassLimit&) = delete;
    ScopedPassLimit& operator=(const ScopedPassLimit&) = delete;
};

} // namespace

namespace testseams {

// Sits in a named namespace because the anonymous one would give it internal linkage and hide it
// from other translation units.
int convexSplitPassLimit() {
    return gPassLimitOverride;
}

} // namespace testseams

namespace {

using namespace polygontest;
using util::Polygon2d;
using util::splitToConvexPolygons;
using Parts = std::vector<std::shared_ptr<Polygon2d>>;

const Ring L_RING{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
// The edge (2,1)->(1,1) runs on to (0,1). The reflex vertex (1,1) then lies on a straight side and
// is left out here, while the second part starts with it.
const Ring L_PART_1{{0, 0}, {2, 0}, {2, 1}, {0, 1}};
const Ring L_PART_2{{1, 1}, {1, 2}, {0, 2}, {0, 1}};

std::vector<Ring> rings(const Parts& parts) {
    std::vector<Ring> result;
    for (const auto& part : parts)
        result.push_back(part->points);
    return result;
}

TEST(ConvexSplitTest, WorkedExamples) {
    struct Case {
        const char* name;
        Ring ring;
        double maxCutLength;
        bool result;
        std::vector<Ring> parts;
    };
    const Ring pentagon{{0, 0}, {2, 0}, {3, 1}, {1, 3}, {-1, 1}};
    const Ring triangle{{0, 0}, {1, 0}, {0, 1}};
    const Case cases[] = {
        // Both rays at (1,1) have length 1; the extension of the incoming edge wins.
        {"L without a limit", L_RING, NO_LIMIT, true, {L_PART_1, L_PART_2}},
        {"L, no cut shorter than 1", L_RING, 1.0, true, {L_RING}},
        {"L, limit 1.01", L_RING, 1.01, true, {L_PART_1, L_PART_2}},
        // A square beyond the float range lets every cut pass.
        {"L, limit 1e20", L_RING, 1e20, true, {L_PART_1, L_PART_2}},
        {"U, breadth first",
         {{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}},
         NO_LIMIT,
         true,
         {{{2, 0}, {3, 0}, {3, 2}, {2, 2}}, {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{1, 1}, {1, 2}, {0, 2}, {0, 1}}}},
        {"convex ring", pentagon, NO_LIMIT, true, {pentagon}},
        {"triangle", triangle, NO_LIMIT, true, {triangle}},
        {"clockwise triangle", {{0, 0}, {0, 1}, {1, 0}}, NO_LIMIT, true, {}},
        // The ray at its first vertex meets no edge.
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, NO_LIMIT, false, {}},
        {"empty ring", {}, NO_LIMIT, true, {}},
        {"sliver", {{0, 0}, {1, 0}, {0, 1e-6f}}, NO_LIMIT, true, {}},
    };
    for (const Case& c : cases) {
        Parts parts;
        EXPECT_EQ(splitToConvexPolygons(c.ring, parts, c.maxCutLength), c.result) << c.name;
        // The order counts. In the U, the cut from (2,1) down to (2,0) yields the right arm first,
        // and the remaining L is split afterwards.
        EXPECT_EQ(rings(parts), c.parts) << c.name;
    }
}

TEST(ConvexSplitTest, AppendsToTheCallersParts) {
    const Ring square{{5, 5}, {6, 5}, {6, 6}, {5, 6}};
    Parts parts{std::make_shared<Polygon2d>(square)};
    const std::shared_ptr<Polygon2d> first = parts.front();
    ASSERT_TRUE(splitToConvexPolygons(L_RING, parts, NO_LIMIT));
    ASSERT_EQ(parts.size(), 3u);
    // Compares the pointers, so the caller's entry must remain the same object, not an equal copy.
    EXPECT_EQ(parts[0], first);
    EXPECT_EQ(parts[1]->points, L_PART_1);
    EXPECT_EQ(parts[2]->points, L_PART_2);
    // The input ring is never changed, and a clockwise ring adds nothing.
    EXPECT_TRUE(splitToConvexPolygons({{0, 0}, {0, 1}, {1, 0}}, parts, NO_LIMIT));
    EXPECT_EQ(parts.size(), 3u);
}

// A staircase of k unit steps; each pass peels one part off it.
Ring staircase(int k) {
    // For k = 2 this gives exactly L_RING, with area 1 + 2 = 3. Counting i down keeps the ring
    // counter-clockwise.
    Ring ring{{0, 0}, {float(k), 0}};
    for (int i = k; i >= 1; --i) {
        ring.push_back({float(i), float(k - i + 1)});
        ring.push_back({float(i - 1), float(k - i + 1)});
    }
    return ring;
}

double totalArea(const Parts& parts) {
    double sum = 0.0;
    for (const auto& part : parts)
        sum += part->getDoubleSignedArea() * 0.5;
    return sum;
}

TEST(ConvexSplitTest, PassLimit) {
    {
        const ScopedPassLimit limit(20);
        Parts parts;
        EXPECT_TRUE(splitToConvexPolygons(staircase(20), parts, NO_LIMIT));
        EXPECT_EQ(parts.size(), 20u);
        // The sum 210 is the whole staircase, so the parts neither lose area nor count it twice.
        EXPECT_DOUBLE_EQ(totalArea(parts), 20.0 * 21.0 / 2.0);

        // Parts are appended, so without this the check for surviving parts would pass on
        // leftovers of the first call.
        parts.clear();
        try {
            splitToConvexPolygons(staircase(21), parts, NO_LIMIT);
            ADD_FAILURE() << "no exception after the last pass";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "splitToConvexPolygons() failed.");
        }
        // The parts found before the limit stay.
        EXPECT_FALSE(parts.empty());
    }
    // The shipped limit: 500 passes complete, the 501st throws.
    Parts parts;
    // The inner scope has ended and the override is zero again.
    EXPECT_THROW(splitToConvexPolygons(staircase(501), parts, NO_LIMIT), std::runtime_error);
}

} // namespace
