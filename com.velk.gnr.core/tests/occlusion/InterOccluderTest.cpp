// The inter-occluder against an exact oracle of axis-aligned boxes on a 0.05 grid, far from the
// world origin, and its edge cases.
#include "OcclusionTestSupport.h"

#include "occlusion/InterOccluder.h"

#include "gnrtest/LogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using core::InterOccluder;
using core::OcclusionLabel;
using core::OcclusionOrigin;
using occltest::Box3;

// The oracles compare whole grid units. This factor enters only when coordinates go to the
// occluder or a distance is turned into metres, so no rounding can sway an expected true or false.
constexpr double GRID = 0.05;
// A fiftieth of a grid step: two faces either lie in the same plane or are at least 0.05 apart, so
// the tolerance cannot turn a near miss into a contact.
constexpr double TOLERANCE = 0.001;
// At 1e6 m neighbouring floats are 0.0625 apart, more than a grid step. Coordinates this far out
// survive only if the origin is kept apart in doubles.
constexpr std::int64_t FAR = 20000000; // 1e6 m in grid units

using IBox = std::array<std::int64_t, 6>; // world box in grid units
using IPoint = std::array<std::int64_t, 3>;

// Shapes without a label carry a pointer to an empty string, not a null pointer, because the
// oracle loop dereferences the label of each box.
const OcclusionLabel& emptyLabel() {
    static const OcclusionLabel label = std::make_shared<const std::wstring>();
    return label;
}

// The box relative to the origin, in metres.
Box3 local(const IBox& b, const IPoint& origin) {
    // The subtraction is done in integers before scaling, which keeps the result small and
    // precise: 20000010 against an origin of 20000037 gives -27 units, or -1.35 m.
    Box3 out;
    for (int a = 0; a < 3; ++a) {
        out[a] = double(b[a] - origin[a]) * GRID;
        out[3 + a] = double(b[3 + a] - origin[a]) * GRID;
    }
    return out;
}

OcclusionOrigin world(const IPoint& origin) {
    return {double(origin[0]) * GRID, double(origin[1]) * GRID, double(origin[2]) * GRID};
}

bool insideOracle(const IBox& q, const IBox& e) {
    for (int a = 0; a < 3; ++a) {
        if (q[a] < e[a] || q[3 + a] > e[3 + a])
            return false;
    }
    return true;
}

// Comparisons are strict, so boxes that only share a face do not overlap: for 0..4 and 4..8 the
// test 4 < 4 fails.
bool overlapsOracle(const IBox& q, const IBox& e) {
    for (int a = 0; a < 3; ++a) {
        if (!(q[a] < e[3 + a] && e[a] < q[3 + a]))
            return false;
    }
    return true;
}

bool touchesOracle(const IBox& q, const IBox& e) {
    for (int a = 0; a < 3; ++a) {
        // Any pairing of the two lower and upper faces counts, so a box nested flush against a
        // wall touches it from within just as a neighbour does from outside.
        const bool commonPlane = q[a] == e[a] || q[a] == e[3 + a] || q[3 + a] == e[a] || q[3 + a] == e[3 + a];
        if (!commonPlane)
            continue;
        // The faces must also share area in their plane, hence the strict overlap on the two other
        // axes. Boxes that meet only along an edge or at a corner do not touch.
        bool overlap = true;
        for (int b = 0; b < 3; ++b) {
            if (b != a && !(q[b] < e[3 + b] && e[b] < q[3 + b]))
                overlap = false;
        }
        if (overlap)
            return true;
    }
    return false;
}

double gapOracle(const IBox& q, const IBox& e) {
    double s = 0;
    for (int a = 0; a < 3; ++a) {
        // At most one of the two differences is positive, and 0 covers intervals that meet or
        // overlap. For 0..2 and 5..9 the gap is 3; gaps of 3 and 4 on two axes give 5 units, or
        // 0.25 m.
        const std::int64_t gap = std::max<std::int64_t>({0, e[a] - q[3 + a], q[a] - e[3 + a]});
        s += double(gap * gap);
    }
    return std::sqrt(s) * GRID;
}

// The vectors boxes, open and labels run in parallel and must have equal lengths, since add and
// the oracle loop index them together.
struct Entry {
    IPoint origin;
    std::vector<IBox> boxes;
    std::vector<bool> open; // an open quad instead of the box (counted, never tested)
    std::vector<OcclusionLabel> labels;
    std::uint64_t handle = 0;
};

// Turns the entry's boxes into one shape each, with index i naming the same shape in every list,
// and stores the returned handle in the entry. The meshes are owned here and end with the call,
// while the queries come later.
std::uint64_t add(InterOccluder& occluder, Entry& e) {
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    std::vector<std::vector<const util::Mesh*>> groups;
    std::vector<util::Matrixf> geometry, scopes;
    std::vector<double> areas;
    for (std::size_t i = 0; i < e.boxes.size(); ++i) {
        const Box3 b = local(e.boxes[i], e.origin);
        // The open variant is the bottom face of the box, lying at its lower y.
        meshes.push_back(e.open[i] ? occltest::quadMesh(float(b[0]), float(b[2]), float(b[3]), float(b[5]), float(b[1]))
                                   : occltest::boxMesh(b));
        groups.push_back({meshes.back().get()});
        geometry.push_back(util::Matrixf::identity());
        // An open shape gets the scope of the whole box as well, which is why the oracle may
        // measure distances to the box in both cases.
        scopes.push_back(occltest::boxScope(b));
        areas.push_back(double(i + 1));
    }
    e.handle = occluder.addShapeTree(groups, geometry, scopes, areas, e.labels, world(e.origin), "entry");
    return e.handle;
}

TEST(InterOccluder, AgreesWithTheExactBoxOracleFarFromTheWorldOrigin) {
    // The fixed seed with plain modulo draws repeats the same rounds on every run; the output of
    // this generator is set by the standard, unlike that of the library's distributions.
    std::mt19937 random(82);
    const auto coordinate = [&](int span) { return std::int64_t(random() % span); };
    const OcclusionLabel a = std::make_shared<const std::wstring>(L"a");

    // Six initial shapes a few metres apart, 1e6 m out, each one to three boxes in a 2 m cube
    // shared by all, so that they meet, nest and stand on common planes.
    InterOccluder occluder;
    std::vector<Entry> entries(6);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        Entry& e = entries[k];
        // Each entry has its own origin, 1.85 m, -1.15 m and 0.55 m further per step, so boxes
        // close together in the world have quite different local coordinates and the occluder has
        // to convert between frames.
        e.origin = {FAR + std::int64_t(k) * 37, FAR - std::int64_t(k) * 23, std::int64_t(k) * 11};
        const std::size_t n = 1 + random() % 3;
        for (std::size_t i = 0; i < n; ++i) {
            IBox b;
            for (int ax = 0; ax < 3; ++ax) {
                // The third axis stays near zero, as it does in the origins. Lower bounds of 0..23
                // and sizes of 2..15 units end at 38 at most, which is 1.9 m.
                b[ax] = FAR * (ax < 2 ? 1 : 0) + coordinate(24);
                b[3 + ax] = b[ax] + 2 + coordinate(14);
            }
            e.boxes.push_back(b);
            e.open.push_back(random() % 5 == 0);
            e.labels.push_back(random() % 2 == 0 ? a : emptyLabel());
        }
        // A handle of 0 would be taken as "exclude nothing" in the rounds below, so a failed add
        // must stop the test here.
        ASSERT_NE(add(occluder, e), 0u);
    }

    std::size_t hits[4] = {};
    for (int round = 0; round < 3000; ++round) {
        const Entry& own = entries[random() % entries.size()];
        // About a third of the rounds leave out the entry whose frame the query uses; 0 leaves out
        // none.
        const std::uint64_t exclusion = random() % 3 == 0 ? own.handle : 0;
        IBox q;
        for (int ax = 0; ax < 3; ++ax) {
            q[ax] = FAR * (ax < 2 ? 1 : 0) + coordinate(34);
            // Even rounds draw edges of 1 to 4 units, small enough to fall inside a box often; odd
            // rounds go up to 10 and cross more faces.
            q[3 + ax] = q[ax] + 1 + coordinate(round % 2 == 0 ? 4 : 10);
        }
        bool inside = false, overlaps = false, touches = false;
        // The same value that minimumDistance gives when no shape matches, so it also serves as
        // the start of the minimum.
        double distance = 1.7976931348623157e308;
        std::uint64_t count = 0;
        for (const Entry& e : entries) {
            if (e.handle == exclusion)
                continue;
            for (std::size_t i = 0; i < e.boxes.size(); ++i) {
                const bool labelled = !e.labels[i]->empty();
                // Count and distance are taken before open shapes are skipped, because those still
                // answer the label queries and drop out only of the three mesh queries.
                count += labelled ? 1 : 0;
                if (labelled)
                    distance = std::min(distance, gapOracle(q, e.boxes[i]));
                if (e.open[i])
                    continue;
                // A query is inside only if a single box holds all of it; two boxes that cover it
                // jointly do not count.
                inside = inside || insideOracle(q, e.boxes[i]);
                overlaps = overlaps || overlapsOracle(q, e.boxes[i]);
                touches = touches || touchesOracle(q, e.boxes[i]);
            }
        }
        const auto query = occltest::triangles(*occltest::boxMesh(local(q, own.origin)));
        const OcclusionOrigin origin = world(own.origin);
        SCOPED_TRACE(testing::Message() << "round " << round);
        EXPECT_EQ(occluder.inside(*query, origin, TOLERANCE, exclusion, L""), inside);
        EXPECT_EQ(occluder.overlaps(*query, true, origin, TOLERANCE, exclusion, L""), overlaps);
        EXPECT_EQ(occluder.touches(*query, origin, TOLERANCE, exclusion, L""), touches);
        EXPECT_EQ(occluder.countByLabel(exclusion, L"a"), count);
        const Box3 lq = local(q, own.origin);
        const double d = occluder.minimumDistance(occltest::boxScope(lq), origin, exclusion, L"a");
        // Without a match the start value must come back unchanged, so it is compared exactly. A
        // real distance passes through float matrices and gets a slack of 2e-4.
        if (count == 0)
            EXPECT_EQ(d, 1.7976931348623157e308);
        else
            EXPECT_NEAR(d, distance, 2e-4);
        hits[0] += inside, hits[1] += overlaps, hits[2] += touches, hits[3] += distance == 0;
    }
    // The draw reaches every answer often.
    for (std::size_t h : hits)
        EXPECT_GT(h, 50u) << hits[0] << " " << hits[1] << " " << hits[2] << " " << hits[3];
}

TEST(InterOccluder, EdgeCasesOfQueriesAndEntries) {
    InterOccluder occluder;
    // A default-constructed label matches every shape, labelled or not: further down it counts
    // both the outer and the inner box.
    const std::wstring any;
    const OcclusionOrigin zero{0, 0, 0};
    const auto unit = occltest::triangles(*occltest::boxMesh({0.25, 0.25, 0.25, 0.75, 0.75, 0.75}));

    // Empty: false, the largest double, nothing appended, 0.
    EXPECT_FALSE(occluder.inside(*unit, zero, TOLERANCE, 0, any));
    EXPECT_FALSE(occluder.overlaps(*unit, true, zero, TOLERANCE, 0, any));
    EXPECT_FALSE(occluder.touches(*unit, zero, TOLERANCE, 0, any));
    EXPECT_EQ(occluder.minimumDistance(util::Matrixf::identity(), zero, 0, any), 1.7976931348623157e308);
    std::vector<double> values;
    occluder.collectByLabel(values, 0, any);
    occluder.collectForCompare(values, 0, false, zero, 0, any);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(occluder.countByLabel(0, any), 0u);
    // A tree without shapes yields handle 0 and leaves no entry behind.
    EXPECT_EQ(occluder.addShapeTree({}, {}, {}, {}, {}, zero, "none"), 0u);
    EXPECT_EQ(occluder.entryCount(), 0u);

    // An entry box (0..1)^3 with a nested labelled box (0.4..0.6)^3, far out.
    const OcclusionLabel inner = std::make_shared<const std::wstring>(L"inner");
    const auto outerMesh = occltest::boxMesh({0, 0, 0, 1, 1, 1});
    const auto innerMesh = occltest::boxMesh({0.4, 0.4, 0.4, 0.6, 0.6, 0.6});
    const OcclusionOrigin farOrigin{3e6, -2e6, 10};
    // The area 0.24 is the surface of the inner cube, 6 * 0.2 * 0.2. It is handed in by the caller
    // and comes back unchanged from collectByLabel.
    const std::uint64_t h = occluder.addShapeTree(
        {{outerMesh.get()}, {innerMesh.get()}}, {util::Matrixf::identity(), util::Matrixf::identity()},
        {util::Matrixf::identity(), occltest::boxScope({0.4, 0.4, 0.4, 0.6, 0.6, 0.6})}, {0.0, 0.24},
        {emptyLabel(), inner}, farOrigin, "far");
    ASSERT_NE(h, 0u);
    // The octree grew to hold the entry.
    EXPECT_GE(occluder.octreeHalfSize(), 1.0);
    // The query 0.25..0.75 lies in the outer box and itself encloses the inner one, so a nested
    // shape must not spoil the answer.
    EXPECT_TRUE(occluder.inside(*unit, farOrigin, TOLERANCE, 0, any));
    EXPECT_FALSE(occluder.inside(*unit, farOrigin, TOLERANCE, h, any)); // excluded
    EXPECT_FALSE(occluder.inside(*unit, zero, TOLERANCE, 0, any));      // elsewhere

    // Point-only queries: inside when every vertex is; overlaps when one is.
    const auto points = occltest::flatMesh({0.5f, 0.5f, 0.5f, 0.9f, 0.9f, 0.9f}, {});
    const auto straddling = occltest::flatMesh({0.5f, 0.5f, 0.5f, 1.5f, 0.5f, 0.5f}, {});
    EXPECT_TRUE(occluder.inside(*points, farOrigin, TOLERANCE, 0, any));
    EXPECT_FALSE(occluder.inside(*straddling, farOrigin, TOLERANCE, 0, any));
    EXPECT_TRUE(occluder.overlaps(*straddling, false, farOrigin, TOLERANCE, 0, any));

    // A closed query around the whole entry overlaps although no triangles cross; an open one not.
    const auto around = occltest::triangles(*occltest::boxMesh({-1, -1, -1, 2, 2, 2}));
    // The same mesh is passed twice: whether a query counts as closed is decided by the argument
    // and not read from its geometry.
    EXPECT_TRUE(occluder.overlaps(*around, true, farOrigin, TOLERANCE, 0, any));
    EXPECT_FALSE(occluder.overlaps(*around, false, farOrigin, TOLERANCE, 0, any));

    // touches gives up on a first triangle (0, 0, 1) at once.
    const auto bent = occltest::flatMesh({0, 0, 0, 1, 0, 0}, {0, 0, 1});
    EXPECT_FALSE(occluder.touches(*bent, farOrigin, TOLERANCE, 0, any));
    const auto floor = occltest::triangles(*occltest::quadMesh(0.2f, 0.2f, 0.8f, 0.8f, 0.0f));
    EXPECT_TRUE(occluder.touches(*floor, farOrigin, TOLERANCE, 0, any));

    // Nested boxes are at distance 0; the label filters; areas and compare values are appended.
    EXPECT_EQ(occluder.minimumDistance(occltest::boxScope({0, 0, 0, 1, 1, 1}), farOrigin, 0, L"inner"), 0.0);
    // Only x separates the two scopes: 2 - 0.6 = 1.4.
    EXPECT_NEAR(occluder.minimumDistance(occltest::boxScope({2, 0.4, 0.4, 3, 0.6, 0.6}), farOrigin, 0, L"inner"), 1.4,
                1e-4);
    EXPECT_EQ(occluder.countByLabel(0, L"inner"), 1u);
    // Labels are matched with regard to case.
    EXPECT_EQ(occluder.countByLabel(0, L"Inner"), 0u);
    EXPECT_EQ(occluder.countByLabel(0, any), 2u);
    occluder.collectByLabel(values, 0, L"inner");
    EXPECT_THAT(values, testing::ElementsAre(0.24));
    // The collectors append, so the area from the previous call has to go before the size is
    // checked.
    values.clear();
    // The value is relative to the origin passed here: the entry sits at z = 10 and the inner box
    // ends at 0.6, which makes 10.6 against z = 0.
    occluder.collectForCompare(values, 2, true, {3e6, -2e6, 0}, 0, L"inner");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], 10.6, 1e-6);

    // Disposing everything prunes the open cache entries and refits the octree to 32.
    gnrtest::ScopedLogRecorder log(gnr::LOG_ERROR);
    // The 0 is skipped silently, the first h removes the entry, and the second h is then unknown
    // and logs the one expected error.
    occluder.dispose({0, h, h});
    EXPECT_THAT(log.lines(gnr::LOG_ERROR),
                testing::ElementsAre(L"InterOccluder::dispose() : illegal handle " + std::to_wstring(h) + L"!"));
    EXPECT_EQ(occluder.entryCount(), 0u);
    EXPECT_EQ(occluder.octreeHalfSize(), 32.0);
    EXPECT_EQ(occluder.octreeCentre(), (std::array<double, 3>{0, 0, 0}));
    EXPECT_FALSE(occluder.inside(*unit, farOrigin, TOLERANCE, 0, any));

    // A fresh occluder refits on an empty dispose too.
    InterOccluder fresh;
    EXPECT_EQ(fresh.octreeHalfSize(), 1.0);
    fresh.dispose({});
    EXPECT_EQ(fresh.octreeHalfSize(), 32.0);
}

TEST(InterOccluder, OpenMeshesCountButNeverOcclude) {
    InterOccluder occluder;
    // The quad cuts through the middle of the unit box queried below; only its being open keeps
    // overlaps and touches false.
    const auto quad = occltest::quadMesh(0, 0, 1, 1, 0.5f);
    const OcclusionLabel label = std::make_shared<const std::wstring>(L"lot");
    const std::uint64_t h =
        occluder.addShapeTree({{quad.get()}}, {util::Matrixf::identity()}, {occltest::boxScope({0, 0.5, 0, 1, 0.5, 1})},
                              {1.0}, {label}, {0, 0, 0}, "open");
    ASSERT_NE(h, 0u);
    const auto box = occltest::triangles(*occltest::boxMesh({0, 0, 0, 1, 1, 1}));
    EXPECT_FALSE(occluder.overlaps(*box, true, {0, 0, 0}, TOLERANCE, 0, L""));
    EXPECT_FALSE(occluder.touches(*box, {0, 0, 0}, TOLERANCE, 0, L""));
    EXPECT_EQ(occluder.countByLabel(0, L"lot"), 1u);
    // The flat scope at y = 0.5 lies within the queried scope, so the distance is 0 even though
    // the mesh does not occlude.
    EXPECT_EQ(occluder.minimumDistance(occltest::boxScope({0, 0, 0, 1, 1, 1}), {0, 0, 0}, 0, L"lot"), 0.0);
    EXPECT_EQ(occluder.cachedTriangleMeshCount(), 1u);
    occluder.dispose({h});
    EXPECT_EQ(occluder.cachedTriangleMeshCount(), 0u); // open: nobody else holds it
}

TEST(InterOccluder, ClosedMeshesStayCachedAfterDisposeAndSharedMeshesAreTriangulatedOnce) {
    InterOccluder occluder;
    const auto box = occltest::boxMesh({0, 0, 0, 1, 1, 1});
    const auto quad = occltest::quadMesh(0, 0, 1, 1);
    // The same box pointer is passed twice under different matrices. The cache goes by mesh and
    // not by placement, so three shapes make two cached meshes.
    const std::uint64_t h =
        occluder.addShapeTree({{box.get()}, {box.get()}, {quad.get()}},
                              {util::Matrixf::identity(), occltest::translation(2, 0, 0), util::Matrixf::identity()},
                              {util::Matrixf::identity(), util::Matrixf::identity(), util::Matrixf::identity()},
                              {0, 0, 0}, {emptyLabel(), emptyLabel(), emptyLabel()}, {0, 0, 0}, "two");
    EXPECT_EQ(occluder.cachedTriangleMeshCount(), 2u); // one box, one quad
    occluder.dispose({h});
    EXPECT_EQ(occluder.cachedTriangleMeshCount(), 1u); // the directions keep the box's triangles
}

TEST(InterOccluder, ShapeOctreeDepthFollowsTheShapeCount) {
    // Depth grows once the cells of a full octree are used up: 1, then 1 + 8 = 9, then 9 + 64 =
    // 73. Four levels hold 585, yet 586 still gives 4, so the depth stops growing there.
    const std::pair<std::size_t, std::uint32_t> cases[] = {{1, 1}, {2, 2}, {9, 2}, {10, 3}, {73, 3}, {74, 4}, {586, 4}};
    for (const auto& [n, depth] : cases)
        EXPECT_EQ(InterOccluder::shapeOctreeDepth(n), depth) << n;
}

} // namespace
