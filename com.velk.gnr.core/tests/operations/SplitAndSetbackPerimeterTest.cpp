// splitAndSetbackPerimeter on a fake interpreter: pieces of the perimeter from the pattern, their
// bands and the remainder as exact sets, the offset shift, masks and start edges, small leaves,
// the width limit and the shift's edge cases.

#include "operations/setback/SplitAndSetbackPerimeter.h"

#include "SetbackFamilySupport.h"

#include "derivation/SRLEnvironment.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace familytest;
namespace ops = core::ops;
using NodePtr = std::shared_ptr<GC::SSplitNode>;
using Scale = srb::sel::Selector<"Scale">;

// A pattern leaf: size along the perimeter, depth (a constant, or with depthSeq >= 0 the value of
// that sequence), operation sequence 0.
NodePtr leaf(double size, double depth, std::int32_t depthSeq = -1) {
    const GC::SplitValue second = depthSeq >= 0 ? GC::SplitValue::fromOpSeq(depthSeq) : GC::SplitValue::constant(depth);
    auto node = std::static_pointer_cast<GC::SSplitNode>(
        GC::createSplitNode(GC::ABS, GC::SplitValue::constant(size), second, false, 0));
    node->opSeq = 0;
    return node;
}
NodePtr group(std::int32_t scale, double size, bool repeat, std::vector<NodePtr> children) {
    auto node =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(scale, GC::SplitValue::constant(size), repeat, 1));
    for (auto& child : children)
        GC::addSplitNode(node, std::move(child));
    return node;
}
NodePtr leaves(const std::vector<std::pair<double, double>>& sizeAndDepth) {
    std::vector<NodePtr> children;
    for (const auto& [size, depth] : sizeAndDepth)
        children.push_back(leaf(size, depth));
    return group(GC::ABS, 0, false, std::move(children));
}
NodePtr repeated(double size, double depth) {
    return group(GC::ABS, 0, false, {group(GC::RATIO, 1, true, {leaf(size, depth)})});
}

struct PerimeterTest : FamilyFixture {
    GC::SplitNodeParent rest; // remainder node: its first child runs sequence 1

    PerimeterTest() {
        plane = Plane::XY;
        auto child = std::make_shared<GC::SplitNode>();
        child->opSeq = 1;
        rest.addChild(child);
    }
    void square() { setGeometry(setbacktest::flatFace(setbacktest::rectangle(0, 0, 10, 10))); }
    void run(const NodePtr& pattern, double offset = 0.0, Scale scale = Scale::of("ABS")) {
        ops::splitAndSetbackPerimeter(context, scale, offset, *pattern, rest);
    }
    void runMasked(const NodePtr& pattern, double start, const std::vector<unsigned char>& mask) {
        const auto bits = GC::makeArray<unsigned char>(mask, 1);
        ops::splitAndSetbackPerimeter(context, Scale::of("ABS"), 0.0, start, *bits, *pattern, rest);
    }
    std::vector<const Child*> bands() const {
        std::vector<const Child*> out;
        for (const Child& c : seen)
            if (c.seq == 0)
                out.push_back(&c);
        return out;
    }
    // Bands and remainder are disjoint and together the face.
    void expectTiling(const cgaltest::ExactPolygonSet& face) const {
        cgaltest::ExactPolygonSet all;
        double sum = 0.0;
        for (const Child& c : seen) {
            all.join(c.region);
            sum += c.area();
        }
        EXPECT_NEAR(sum, face.area(), 1e-3);
        EXPECT_LT(setbacktest::differenceArea(all, face), 1e-3);
    }
};

cgaltest::ExactPolygonSet unite(std::initializer_list<cgaltest::ExactPolygonSet> parts) {
    cgaltest::ExactPolygonSet all;
    for (const auto& p : parts)
        all.join(p);
    return all;
}

// One piece per side; the equal depths are served in group order, so each band keeps the corner
// it meets first.
TEST_F(PerimeterTest, FourSidesOfTheSquareInGroupOrder) {
    square();
    run(repeated(10, 2));
    const auto b = bands();
    ASSERT_EQ(b.size(), 4u);
    const std::vector<cgaltest::ExactPolygonSet> expected = {rect(0, 0, 10, 2), rect(8, 2, 10, 10), rect(0, 8, 8, 10),
                                                             rect(0, 2, 2, 8)};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b[i]->splitIndex, static_cast<std::int32_t>(i));
        EXPECT_EQ(b[i]->splitTotal, 4);
        EXPECT_EQ(b[i]->name, "from splitAndSetbackPerimeter");
        EXPECT_LT(setbacktest::differenceArea(b[i]->region, expected[i]), 1e-3);
    }
    const Child* remainder = firstOf(1);
    ASSERT_NE(remainder, nullptr);
    EXPECT_LT(setbacktest::differenceArea(remainder->region, rect(2, 2, 8, 8)), 1e-3);
    expectTiling(rect(0, 0, 10, 10));
    EXPECT_TRUE(context.warnings.empty());
}

// Offset 5: cuts at the middle of every side; leaf 3 runs from the middle of edge 3 across the
// start to the middle of edge 0, as one child. REL takes the offset as a fraction of the
// perimeter; ABS, FLT and RATIO take it as a length.
TEST_F(PerimeterTest, AnOffsetMovesTheCutsToTheMiddleOfTheSides) {
    square();
    const std::vector<cgaltest::ExactPolygonSet> expected = {
        unite({rect(5, 0, 10, 2), rect(8, 0, 10, 5)}), unite({rect(8, 5, 10, 10), rect(5, 8, 10, 10)}),
        unite({rect(0, 8, 5, 10), rect(0, 5, 2, 10)}), unite({rect(0, 0, 2, 5), rect(0, 0, 5, 2)})};
    struct Case {
        double offset;
        Scale scale;
    };
    for (const Case& c : {Case{5.0, Scale::of("ABS")}, Case{5.0, Scale::of("FLT")}, Case{5.0, Scale::of("RATIO")},
                          Case{0.125, Scale::of("REL")}, Case{-1.875, Scale::of("REL")}}) {
        SCOPED_TRACE(c.offset);
        seen.clear();
        run(repeated(10, 2), c.offset, c.scale);
        const auto b = bands();
        ASSERT_EQ(b.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(b[i]->splitIndex, static_cast<std::int32_t>(i));
            EXPECT_EQ(b[i]->splitTotal, 4);
            EXPECT_LT(setbacktest::differenceArea(b[i]->region, expected[i]), 1e-3);
        }
        expectTiling(rect(0, 0, 10, 10));
    }
}

// Within the tolerance of a multiple of the perimeter, non-finite, or FLT and RATIO read as
// absolute: the offset-0 children.
TEST_F(PerimeterTest, OffsetsThatDoNotShift) {
    square();
    run(repeated(10, 2));
    std::vector<cgaltest::ExactPolygonSet> reference;
    for (const Child* c : bands())
        reference.push_back(c->region);
    struct Case {
        double offset;
        Scale scale;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c :
         {Case{0.0005, Scale::of("ABS")}, Case{39.9995, Scale::of("ABS")}, Case{-40.0, Scale::of("ABS")},
          Case{1.0, Scale::of("REL")}, Case{80.0, Scale::of("FLT")}, Case{inf, Scale::of("ABS")},
          Case{std::nan(""), Scale::of("ABS")}, Case{1e300, Scale::of("REL")}}) {
        SCOPED_TRACE(c.offset);
        seen.clear();
        run(repeated(10, 2), c.offset, c.scale);
        const auto b = bands();
        ASSERT_EQ(b.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_LT(setbacktest::differenceArea(b[i]->region, reference[i]), 1e-3);
    }
}

// Sizes 30 of 40: the last side belongs to no leaf; with offset 5 the uncovered stretch is a gap
// piece across the start, which makes no child.
TEST_F(PerimeterTest, APatternShorterThanThePerimeterLeavesAGap) {
    square();
    run(leaves({{10, 2}, {10, 2}, {10, 2}}));
    auto b = bands();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2]->splitTotal, 3);
    EXPECT_LT(setbacktest::differenceArea(firstOf(1)->region, rect(0, 2, 8, 8)), 1e-3);
    expectTiling(rect(0, 0, 10, 10));

    seen.clear();
    run(leaves({{10, 2}, {10, 2}, {10, 2}}), 5.0);
    b = bands();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_LT(setbacktest::differenceArea(b[0]->region, unite({rect(5, 0, 10, 2), rect(8, 0, 10, 5)})), 1e-3);
    EXPECT_LT(setbacktest::differenceArea(b[2]->region, unite({rect(0, 8, 5, 10), rect(0, 5, 2, 10)})), 1e-3);
    EXPECT_NEAR(firstOf(1)->area(), 100.0 - 48.0, 1e-3);
    expectTiling(rect(0, 0, 10, 10));
}

TEST_F(PerimeterTest, ASmallLeafWarnsAndTheOthersKeepTheirSizes) {
    square();
    // An exact 0 gets no repetition from the split; a size printed as 0.000000 is kept as a leaf.
    run(leaves({{10, 2}, {1e-7, 2}, {10, 2}, {10, 2}, {10, 2}}));
    EXPECT_EQ(context.warnings,
              std::vector<std::wstring>{L"SplitAndSetbackPerimeter: leaf 1 has size 0.000000, too small, ignored"});
    const auto b = bands();
    ASSERT_EQ(b.size(), 4u);
    EXPECT_LT(setbacktest::differenceArea(b[1]->region, rect(8, 2, 10, 10)), 1e-3);
    expectTiling(rect(0, 0, 10, 10));
}

// Every leaf too small with an offset: no cut to shift (the shift of an empty list reads nothing),
// the remainder is the whole face.
TEST_F(PerimeterTest, AllLeavesTooSmallWithAnOffset) {
    square();
    run(leaves({{1e-7, 2}, {0.0005, 2}}), 5.0);
    EXPECT_EQ(context.warnings,
              (std::vector<std::wstring>{L"SplitAndSetbackPerimeter: leaf 0 has size 0.000000, too small, ignored",
                                         L"SplitAndSetbackPerimeter: leaf 1 has size 0.000500, too small, ignored"}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].seq, 1);
    EXPECT_LT(setbacktest::differenceArea(seen[0].region, rect(0, 0, 10, 10)), 1e-6);
}

// Depth 0: no band and no child; that side stays with the remainder. Split indices are the
// groups' numbers, the total counts every piece.
TEST_F(PerimeterTest, ALeafOfDepthZeroMakesNoChild) {
    square();
    run(leaves({{10, 2}, {10, 0}, {10, 2}, {10, 2}}));
    const auto b = bands();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0]->splitIndex, 0);
    EXPECT_EQ(b[1]->splitIndex, 2);
    EXPECT_EQ(b[2]->splitIndex, 3);
    for (const Child* c : b)
        EXPECT_EQ(c->splitTotal, 4);
    EXPECT_LT(setbacktest::differenceArea(firstOf(1)->region, rect(2, 2, 10, 8)), 1e-3);
    expectTiling(rect(0, 0, 10, 10));
}

// The depth expression runs with the piece shape current: here the piece's scope length / 5.
TEST_F(PerimeterTest, DepthExpressionsSeeTheirPiece) {
    square();
    std::vector<float> lengths;
    context.opSeqs.push_back([&](gnrtest::FakeOperationContext& c) {
        const core::Shape& s = *c.topShape();
        lengths.push_back(s.scopeSize.x);
        EXPECT_EQ(s.geometry->getName(), "from splitAndSetbackPerimeter");
        EXPECT_EQ(s.geometry->getMesh(0).edges.size(), 1u);
        EXPECT_TRUE(s.geometry->getMesh(0).faces.empty());
        return s.splitIndex == 0 ? 2.0 : 1.0;
    });
    run(group(GC::ABS, 0, false, {group(GC::RATIO, 1, true, {leaf(10, 0, 4)})}));
    EXPECT_EQ(lengths.size(), 4u);
    const auto b = bands();
    ASSERT_EQ(b.size(), 4u);
    EXPECT_LT(setbacktest::differenceArea(b[0]->region, rect(0, 0, 10, 2)), 1e-3);
    EXPECT_LT(setbacktest::differenceArea(firstOf(1)->region, rect(1, 2, 9, 9)), 1e-3);
}

TEST_F(PerimeterTest, MasksSelectTheEdgesOfThePerimeter) {
    square();
    // Nothing selected: the whole shape once with the remainder rule.
    runMasked(repeated(10, 2), 0, {0, 0, 0, 0});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].seq, 1);
    EXPECT_EQ(seen[0].name, "lot");
    EXPECT_TRUE(context.warnings.empty());

    // Edges 0 and 2: edges 1 and 3 lie in no piece and keep their sides.
    seen.clear();
    runMasked(repeated(10, 2), 0, {1, 0, 1, 0});
    const auto b = bands();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_LT(setbacktest::differenceArea(b[0]->region, rect(0, 0, 10, 2)), 1e-3);
    EXPECT_LT(setbacktest::differenceArea(b[1]->region, rect(0, 8, 10, 10)), 1e-3);
    EXPECT_LT(setbacktest::differenceArea(firstOf(1)->region, rect(0, 2, 10, 8)), 1e-3);

    // Length warnings; missing bits are false.
    seen.clear();
    runMasked(repeated(10, 2), 0, {1, 1});
    EXPECT_EQ(context.warnings, std::vector<std::wstring>{L"Provided array (selectedEdgesMask) size smaller than face "
                                                          L"edge count, using default value (false)."});
    EXPECT_EQ(bands().size(), 2u);
    context.warnings.clear();
    seen.clear();
    runMasked(repeated(10, 2), 0, {1, 1, 1, 1, 1, 1});
    EXPECT_EQ(context.warnings, std::vector<std::wstring>{L"Provided array (selectedEdgesMask) size larger than face "
                                                          L"edge count, ignoring some values."});
    EXPECT_EQ(bands().size(), 4u);
}

// A pentagon (a house outline): the start edge is rounded (ties to even) and reduced into the
// face's edges; NaN and values beyond the int range start from INT32_MIN.
TEST_F(PerimeterTest, StartEdgesWrapIntoTheFace) {
    const setbacktest::Loop house{{0, 0}, {10, 0}, {10, 6}, {5, 9}, {0, 6}};
    setGeometry(setbacktest::flatFace(house));
    const auto& p = house;
    const auto edgeLength = [&](std::size_t e) {
        const auto& a = p[e];
        const auto& q = p[(e + 1) % p.size()];
        return std::hypot(q[0] - a[0], q[1] - a[1]);
    };
    const double m = setbacktest::perimeter(house);
    struct Case {
        double start;
        std::size_t edge;
    };
    const double nan = std::nan("");
    // INT32_MIN mod 5 = -3, so NaN and 1e20 start at edge 2.
    for (const Case& c : {Case{-1, 4}, Case{2.5, 2}, Case{3.5, 4}, Case{7, 2}, Case{nan, 2}, Case{1e20, 2}}) {
        SCOPED_TRACE(c.start);
        seen.clear();
        const double first = edgeLength(c.edge);
        runMasked(leaves({{first, 1}, {m - first, 0}}), c.start, {1, 1, 1, 1, 1});
        const auto b = bands();
        ASSERT_EQ(b.size(), 1u);
        // The band lies along that edge: within depth 1 of its segment.
        const auto& a = p[c.edge];
        const auto& q = p[(c.edge + 1) % p.size()];
        for (const util::Vector3f& v : b[0]->vertices)
            EXPECT_LT(setbacktest::segmentDistanceSquared(v, a, q), 1.0 / std::pow(std::sin(0.5), 2))
                << v.x << "," << v.y;
        EXPECT_GT(b[0]->area(), first * 0.5);
    }
}

// Selected edges of length 0 make a perimeter of length 0: the offset's shift is not a number and
// is not applied; nothing is set back and the face stays with the remainder.
TEST_F(PerimeterTest, APerimeterOfLengthZeroShiftsNothing) {
    auto mesh = setbacktest::flatFace({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}});
    setGeometry(std::move(mesh));
    const auto bits = GC::makeArray<unsigned char>(std::vector<unsigned char>{0, 1, 0, 0, 0}, 1);
    ops::splitAndSetbackPerimeter(context, Scale::of("REL"), 0.5, 0.0, *bits, *leaves({{5, 2}}), rest);
    EXPECT_TRUE(bands().empty());
    ASSERT_NE(firstOf(1), nullptr);
    EXPECT_LT(setbacktest::differenceArea(firstOf(1)->region, rect(0, 0, 10, 10)), 1e-3);
}

// A depth expression giving NaN sets nothing back (and keeps the order of the depths defined).
TEST_F(PerimeterTest, ANotANumberDepthSetsNothingBack) {
    square();
    context.opSeqs.push_back(
        [](gnrtest::FakeOperationContext& c) { return c.topShape()->splitIndex == 1 ? std::nan("") : 2.0; });
    run(group(GC::ABS, 0, false, {group(GC::RATIO, 1, true, {leaf(10, 0, 4)})}));
    const auto b = bands();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[1]->splitIndex, 2);
    EXPECT_LT(setbacktest::differenceArea(firstOf(1)->region, rect(2, 2, 10, 8)), 1e-3);
    expectTiling(rect(0, 0, 10, 10));
}

// A face without corners gets start 0 instead of a division by zero.
TEST_F(PerimeterTest, AnEmptyFaceTakesStartZero) {
    auto mesh = setbacktest::flatFace(setbacktest::rectangle(0, 0, 10, 10));
    mesh->faces.insert(mesh->faces.begin(), util::Mesh::Polygon(std::vector<std::uint32_t>{}));
    setGeometry(std::move(mesh));
    runMasked(repeated(10, 2), 3, {1, 1, 1, 1});
    ASSERT_EQ(bands().size(), 4u);
    // Start 3 on the square: the first piece is the left side.
    EXPECT_LT(setbacktest::differenceArea(bands()[0]->region, rect(0, 0, 2, 10)), 1e-3);
}

TEST_F(PerimeterTest, TheWidthLimitIsCheckedBeforeTheLeavesAreBuilt) {
    square();
    core::SRLEnvironment env;
    env.buildKeyTypeMap();
    env.intSettings[L"/srlenv/maxDerivationWidth"] = 3;
    const std::unique_ptr<const core::SRLSettings> settings = env.createDefaults();
    context.settingsPtr = settings.get();
    run(repeated(10, 2));
    EXPECT_EQ(context.warnings, std::vector<std::wstring>{L"Split results in more shapes (4) than maximum derivation "
                                                          L"width (3), aborting operation!"});
    EXPECT_TRUE(seen.empty());

    // A billion leaves: refused at once, nothing built.
    context.settingsPtr = nullptr;
    context.warnings.clear();
    context.withTracker();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    run(repeated(4e-8, 2));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(context.warnings, std::vector<std::wstring>{L"Split results in more shapes (1000000000) than maximum "
                                                          L"derivation width (100000), aborting operation!"});
    EXPECT_TRUE(seen.empty());
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024); // kilobytes
}

TEST_F(PerimeterTest, PiecesAndChildrenRunInTheirLeavesTrackerNodes) {
    core::SRTracker& tracker = context.withTracker();
    core::SRTracker::Node* start = tracker.current;
    square();
    run(repeated(10, 2));
    ASSERT_EQ(seen.size(), 5u);
    for (const Child& c : seen)
        ASSERT_NE(c.node, nullptr);
    // Each band runs below its own piece node; the remainder elsewhere.
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 5; ++j)
            EXPECT_NE(seen[i].node->parent, seen[j].node->parent);
    EXPECT_EQ(tracker.current, start);
}

TEST(ShiftPerimeterCutsTest, CutsWrapAroundTheStart) {
    struct Case {
        const char* name;
        float offset, m;
        std::vector<float> cuts;
        std::vector<std::int64_t> ids;
        std::int64_t rotation;
        std::vector<float> cutsAfter;
        std::vector<std::int64_t> idsAfter;
    };
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        {"four sides shifted by 5", 5, 40, {10, 20, 30, 41}, {0, 1, 2, 3}, 1, {5, 15, 25, 35, 41}, {3, 0, 1, 2, 3}},
        {"a short pattern leaves a gap", 5, 40, {10, 20, 30}, {0, 1, 2}, 1, {5, 15, 25, 35}, {-1, 0, 1, 2}},
        {"negative offsets wrap", -35, 40, {10, 20, 30, 41}, {0, 1, 2, 3}, 1, {5, 15, 25, 35, 41}, {3, 0, 1, 2, 3}},
        {"a cut landing on the end", 10, 40, {10, 20, 30, 41}, {0, 1, 2, 3}, 1, {10, 20, 30, 41}, {3, 0, 1, 2}},
        {"within the tolerance of 0", 0.0005f, 40, {10, 41}, {0, 1}, 0, {10, 41}, {0, 1}},
        {"within the tolerance of m", 39.9995f, 40, {10, 41}, {0, 1}, 0, {10, 41}, {0, 1}},
        {"no cuts", 5, 40, {}, {}, 0, {}, {}},
        {"a perimeter of length 0", 5, 0, {1}, {0}, 0, {1}, {0}},
        {"a NaN offset", nan, 40, {10, 41}, {0, 1}, 0, {10, 41}, {0, 1}},
        {"an infinite offset", inf, 40, {10, 41}, {0, 1}, 0, {10, 41}, {0, 1}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ops::shiftPerimeterCuts(c.offset, c.m, c.cuts, c.ids), c.rotation);
        EXPECT_EQ(c.cuts, c.cutsAfter);
        EXPECT_EQ(c.ids, c.idsAfter);
    }
}

} // namespace
