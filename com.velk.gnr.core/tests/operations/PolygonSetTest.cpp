/*
 * Checks polygon set construction, area, mesh conversion, the three booleans and their retries
 * against fixed coordinates, and supplies the failure hook those retries are tested with. The hook
 * is driven by two thread-local counters, which a test sets before calling combinePolygonSets on
 * the same thread. Each boolean attempt asks the hook whether to fail, and a failing attempt is
 * repeated with a jittered second operand until three have failed. Expected values are mostly
 * integer units, 8192 to the metre.
 */
#include "operations/PolygonSet.h"

#include "PolygonBooleanSeam.h"

#include "util/Material.h"
#include "util/Mesh.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

namespace {

// The next booleans of combinePolygonSets on this thread that fail through the runtime's seam.
thread_local int pendingFailures = 0;
// Booleans that run normally before the pending failures start.
thread_local int pendingSuccesses = 0;

// Clears the success count too, so a delay left by an earlier failBooleansAfter cannot postpone
// these failures. A count of 0 switches the hook off.
void failNextPolygonBooleans(int count) {
    pendingFailures = count;
    pendingSuccesses = 0;
}

} // namespace

// Each call uses up one counter step. With 2 successes and 1 failure pending, four calls return
// false, false, true, false. Without pending failures the success count is left alone.
bool testseams::polygonBooleanFails() {
    if (pendingFailures <= 0)
        return false;
    if (pendingSuccesses > 0) {
        --pendingSuccesses;
        return false;
    }
    --pendingFailures;
    return true;
}

void polygonseam::failNextBooleans(int count) {
    failNextPolygonBooleans(count);
}

// Affects the calling thread only, because both counters are thread-local.
void polygonseam::failBooleansAfter(int successes, int count) {
    pendingSuccesses = successes;
    pendingFailures = count;
}

namespace {

using core::PolygonBooleanOp;
using core::PolygonLoop;
using core::PolygonSet;
using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;

PolygonLoop square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

PolygonLoop reversed(PolygonLoop loop) {
    std::reverse(loop.begin(), loop.end());
    return loop;
}

// Keeps the closing copy of the first point, so a square yields five points.
template <typename Ring> Points pointsOf(const Ring& ring) {
    Points out;
    for (auto it = ring.begin(); it != ring.end(); ++it)
        out.emplace_back(it->x(), it->y());
    return out;
}

// The 10 x 10 m square with the 2 x 2 m hole at (4, 4).
PolygonSet squareWithHole(bool otherWinding = false) {
    // The hole is given the same winding as the outer ring, and otherWinding turns both. Callers
    // thus cover input whose hole does not run opposite to its outer ring.
    std::vector<PolygonLoop> holes{square(4, 4, 6, 6)};
    PolygonLoop outer = square(0, 0, 10, 10);
    if (otherWinding) {
        outer = reversed(outer);
        holes[0] = reversed(holes[0]);
    }
    return *core::makePolygonSet(outer, &holes);
}

// Declared at the start of a test that sets failures. A failed ASSERT returns early, and the
// destructor still clears what is pending, so later tests on the thread are not affected.
struct FailureSeamReset {
    ~FailureSeamReset() { failNextPolygonBooleans(0); }
};

TEST(PolygonSetTest, CoordinatesRoundToUnitsWithTiesToEven) {
    // The first point scales to 8192.5 and 8193.5, two exact ties. They round to the even
    // neighbours 8192 and 8194, whereas rounding half up would give 8193 for the first.
    const auto set = core::makePolygonSet({{1.00006103515625, 1.00018310546875}, {2, 0}, {2, 2}}, nullptr);
    ASSERT_EQ(set->size(), 1u);
    // Closed by a copy of the first point; winding left as given.
    EXPECT_EQ(pointsOf(set->front()), (Points{{8192, 8194}, {16384, 0}, {16384, 16384}, {8192, 8194}}));
    EXPECT_EQ(set->front().size_holes(), 0u);
}

TEST(PolygonSetTest, EmptyOuterRingGivesEmptySetAndUnitesToTheOtherRegion) {
    const std::vector<PolygonLoop> holes{square(4, 4, 6, 6)};
    // Without an outer ring the hole is dropped as well, and the result is an empty set, not a
    // null pointer.
    const auto empty = core::makePolygonSet({}, &holes);
    EXPECT_TRUE(empty->empty());
    // Empty hole loops contribute nothing.
    const std::vector<PolygonLoop> emptyHoles{{}};
    EXPECT_EQ(core::makePolygonSet(square(0, 0, 1, 1), &emptyHoles)->front().size_holes(), 0u);

    const PolygonSet other = squareWithHole();
    PolygonSet target = *empty;
    core::unionPolygonSetInto(target, other);
    // The area is in square units and is converted to square metres here: 100 - 4 = 96.
    EXPECT_DOUBLE_EQ(core::getPolygonSetArea(target) * core::POLYGON_SQUARE_METRES_PER_UNIT, 96.0);
    EXPECT_EQ(core::combinePolygonSets(other, *empty, PolygonBooleanOp::Intersection, 8).size(), 0u);
}

TEST(PolygonSetTest, UnknownOperationReturnsTheFirstOperand) {
    // Wound clockwise on purpose. A real boolean would return the outer ring counter-clockwise, so
    // identical points show that the operand came back untouched.
    const PolygonSet first = *core::makePolygonSet(reversed(square(0, 0, 1, 1)), nullptr);
    const PolygonSet second = squareWithHole();
    for (int op : {3, -1, 99}) {
        const PolygonSet result = core::combinePolygonSets(first, second, static_cast<PolygonBooleanOp>(op), 8);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(pointsOf(result[0]), pointsOf(first[0])) << op;
    }
}

TEST(PolygonSetTest, AreaAndMeshOfSquareWithHole) {
    const PolygonSet set = squareWithHole();
    EXPECT_DOUBLE_EQ(core::getPolygonSetArea(set), 96.0 * 8192 * 8192);
    // Either winding counts as its absolute area.
    EXPECT_DOUBLE_EQ(core::getPolygonSetArea(squareWithHole(true)), 96.0 * 8192 * 8192);

    const util::Material material;
    const std::unique_ptr<util::Mesh> mesh = core::polygonSetToMesh("lot", material, set, 2.5f);
    EXPECT_EQ(mesh->name, "lot");
    // Four corners for each ring: the closing copies do not become vertices.
    ASSERT_EQ(mesh->vertices.size(), 8u);
    ASSERT_EQ(mesh->faces.size(), 2u);
    EXPECT_EQ(mesh->faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(mesh->faces[1].indices, (std::vector<std::uint32_t>{4, 5, 6, 7}));
    EXPECT_EQ(mesh->faces[0].normal, util::Vector3f(0, 0, 1));
    EXPECT_EQ(mesh->faces[1].normal, util::Vector3f(0, 0, -1));
    // The group names the outer face 0, then its hole face 1, and ends with the marker.
    EXPECT_EQ(mesh->holes, (std::vector<std::uint32_t>{0, 1, util::HOLE_GROUP_END}));
    EXPECT_EQ(mesh->vertices[1], util::Vector3f(10, 0, 2.5f));
    for (const util::Vector3f& v : mesh->vertices)
        EXPECT_EQ(v.z, 2.5f);
    EXPECT_TRUE(mesh->normals.empty());
    EXPECT_TRUE(mesh->material == material);
}

// The form the installed polygon library gives its results; footprints and setbacks return it.
TEST(PolygonSetTest, ResultRingsRunOuterCounterClockwiseAndHolesClockwiseFromTheirLargestX) {
    for (bool otherWinding : {false, true}) {
        // Uniting with an empty set leaves the region as it is but passes it through the library,
        // which shows the ring form. Both windings must give the same points.
        const PolygonSet result =
            core::combinePolygonSets({}, squareWithHole(otherWinding), PolygonBooleanOp::Union, 8);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(pointsOf(result[0]), (Points{{81920, 81920}, {0, 81920}, {0, 0}, {81920, 0}, {81920, 81920}}));
        ASSERT_EQ(result[0].size_holes(), 1u);
        EXPECT_EQ(pointsOf(*result[0].begin_holes()),
                  (Points{{49152, 49152}, {49152, 32768}, {32768, 32768}, {32768, 49152}, {49152, 49152}}));
    }
}

TEST(PolygonSetTest, FailedBooleansRetryWithTheJitteredSecondOperand) {
    const FailureSeamReset reset;
    const std::vector<PolygonLoop> holes{square(0.25, 0.25, 0.75, 0.75)};
    const PolygonSet second = *core::makePolygonSet(square(0, 0, 1, 1), &holes);

    // One failure: the second attempt unites the displaced outer ring only.
    failNextPolygonBooleans(1);
    const PolygonSet once = core::combinePolygonSets({}, second, PolygonBooleanOp::Union, 8);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].size_holes(), 0u);
    Points corners = pointsOf(once[0]);
    // Dropping the closing copy and sorting makes the comparison independent of the corner the
    // ring starts from.
    corners.pop_back();
    std::sort(corners.begin(), corners.end());
    // The generator's first draws are -3, 3, 3, 7, -5, 0, 6, 2, taken as x and y offsets in corner
    // order. So (0, 0) becomes (-3, 3), (8192, 0) becomes (8195, 7), (8192, 8192) becomes (8187,
    // 8192) and (0, 8192) becomes (6, 8194).
    EXPECT_EQ(corners, (Points{{-3, 3}, {6, 8194}, {8187, 8192}, {8195, 7}}));

    failNextPolygonBooleans(1);
    // An equal result on a second call shows that the jitter sequence starts afresh with each
    // call.
    EXPECT_EQ(pointsOf(core::combinePolygonSets({}, second, PolygonBooleanOp::Union, 8)[0]), pointsOf(once[0]));

    // Two failures: the third attempt draws again.
    failNextPolygonBooleans(2);
    const PolygonSet twice = core::combinePolygonSets({}, second, PolygonBooleanOp::Union, 8);
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_NE(pointsOf(twice[0]), pointsOf(once[0]));

    // Three failures exhaust the attempts, and the outcome is an empty set without an exception.
    failNextPolygonBooleans(3);
    EXPECT_TRUE(core::combinePolygonSets(second, second, PolygonBooleanOp::Union, 8).empty());
    // The seam is used up: the next call succeeds.
    EXPECT_EQ(core::combinePolygonSets(second, {}, PolygonBooleanOp::Union, 8).size(), 1u);
}

TEST(PolygonSetTest, JitterDrawsFollowTheGenerator) {
    core::PolygonJitterGenerator generator;
    std::vector<std::int32_t> draws;
    for (int i = 0; i < 8; ++i)
        draws.push_back(generator.draw(8));
    // Pins the exact sequence, because the displaced corners expected in the retry test depend on
    // it.
    EXPECT_EQ(draws, (std::vector<std::int32_t>{-3, 3, 3, 7, -5, 0, 6, 2}));
    core::PolygonJitterGenerator wide;
    for (int i = 0; i < 1000; ++i) {
        const std::int32_t d = wide.draw(8);
        EXPECT_LE(std::abs(d), 8);
    }
}

TEST(PolygonSetTest, CoordinatesBeyondTheLimitAreRefused) {
    // The limit is 2^30 - 1024 units, or 131071.875 m, which a double holds exactly.
    const double limit = core::POLYGON_COORDINATE_LIMIT / core::POLYGON_UNITS_PER_METRE;
    EXPECT_EQ(limit, 131071.875);
    // One unit past the limit, the smallest excess on the integer grid.
    const double beyond = limit + 1.0 / 8192;
    EXPECT_TRUE(core::isPolygonCoordinateInRange(limit));
    EXPECT_TRUE(core::isPolygonCoordinateInRange(-limit));
    for (double v : {beyond, -beyond, 262144.0, std::nan(""), double(INFINITY), -double(INFINITY)})
        EXPECT_FALSE(core::isPolygonCoordinateInRange(v)) << v;

    const std::vector<PolygonLoop> badHole{square(0, 0, beyond, 1)};
    // Covers a negative coordinate past the limit, a NaN, and a valid outer ring with a hole out
    // of range, so holes must be checked too.
    for (const auto& [outer, holes] :
         std::vector<std::pair<PolygonLoop, const std::vector<PolygonLoop>*>>{{square(-beyond, 0, 1, 1), nullptr},
                                                                              {square(0, 0, 1, std::nan("")), nullptr},
                                                                              {square(0, 0, 1, 1), &badHole}}) {
        try {
            core::makePolygonSet(outer, holes);
            ADD_FAILURE() << "no error";
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_STREQ(e.what(), "Polygon coordinate out of range.");
        }
    }

    // The corners of the range combine cleanly (sanitizers watch the library's arithmetic).
    const std::vector<PolygonLoop> holes{square(-limit / 2, -limit / 2, limit / 2, limit / 2)};
    const PolygonSet big = *core::makePolygonSet(square(-limit, -limit, limit, limit), &holes);
    // The corners of the hole in big, at half the limit on both axes, lie exactly on the diamond's
    // sides, so the booleans also meet touching geometry at full scale.
    const PolygonSet diamond = *core::makePolygonSet({{-limit, 0}, {0, -limit}, {limit, 0}, {0, limit}}, nullptr);
    for (int op : {0, 1, 2}) {
        const PolygonSet result = core::combinePolygonSets(big, diamond, static_cast<PolygonBooleanOp>(op), 8);
        EXPECT_FALSE(result.empty()) << op;
    }
    // Retries at the limit stay in range too.
    const FailureSeamReset reset;
    failNextPolygonBooleans(2);
    EXPECT_FALSE(core::combinePolygonSets(diamond, big, PolygonBooleanOp::Union, 8).empty());
}

TEST(PolygonSetConcurrencyTest, ThreadsCombiningSharedInputsAgree) {
    const PolygonSet a = squareWithHole();
    const PolygonSet b = *core::makePolygonSet({{5, -1}, {12, 3}, {8, 11}, {3, 6}}, nullptr);
    // Computed on the main thread before any worker starts and without failures, as the reference
    // for all threads.
    std::vector<PolygonSet> expected;
    for (int op : {0, 1, 2})
        expected.push_back(core::combinePolygonSets(a, b, static_cast<PolygonBooleanOp>(op), 8));
    constexpr int threads = 4;
    std::vector<std::vector<PolygonSet>> results(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Each worker appends only to its own results[t], and the outer vector is sized
        // beforehand, so no lock is needed. a, b and expected are only read.
        workers.emplace_back([&, t] {
            // Per-thread failures take the retry path on some threads only.
            failNextPolygonBooleans(t == 1 ? 1 : 0);
            for (int i = 0; i < 20; ++i) {
                for (int op : {0, 1, 2}) {
                    PolygonSet r = core::combinePolygonSets(a, b, static_cast<PolygonBooleanOp>(op), 8);
                    // Every thread keeps its last round. Thread 1 also keeps round 0, where its
                    // first union was retried, and so ends with 6 sets instead of 3.
                    if (i == 19 || (t == 1 && i == 0))
                        results[t].push_back(std::move(r));
                }
            }
            failNextPolygonBooleans(0);
        });
    }
    for (std::thread& w : workers)
        w.join();
    for (int t = 0; t < threads; ++t) {
        // Skips the three sets of round 0 on thread 1, since a union made with the jittered
        // operand need not match the reference.
        const std::size_t offset = t == 1 ? 3 : 0;
        for (int op = 0; op < 3; ++op) {
            ASSERT_EQ(results[t][offset + op].size(), expected[op].size());
            for (std::size_t p = 0; p < expected[op].size(); ++p)
                EXPECT_EQ(pointsOf(results[t][offset + op][p]), pointsOf(expected[op][p])) << t << " " << op;
        }
    }
    // The thread that failed once retried its first union with the jittered operand.
    EXPECT_EQ(results[1].size(), 6u);
}

} // namespace
