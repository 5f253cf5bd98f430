// The intra-occluder alone: entries in the initial shape's frame, the enabled switch of the second
// pass, and the queries that walk every entry.
#include "OcclusionTestSupport.h"

#include "occlusion/IntraOccluder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using occltest::Box3;

const core::OcclusionLabel NONE = std::make_shared<const std::wstring>();
const core::OcclusionLabel TOWER = std::make_shared<const std::wstring>(L"tower");
// This is the float 0.001 widened to double.
constexpr double TOLERANCE = 0.0010000000474974513;
// If this origin were applied, each query would land 1e6 m away and miss, so the positive results
// prove that it has no effect.
constexpr core::OcclusionOrigin FAR_ORIGIN{1e6, 0.0, -1e6}; // ignored

// The box is given in the initial shape's frame. For an open entry only its upper y is used for
// the mesh.
struct Entry {
    std::uint64_t id;
    Box3 box;
    bool closed;
    core::OcclusionLabel label;
};

class IntraOccluderTest : public testing::Test {
protected:
    // The octree starts as the cube from -5 to 5; several entries below reach past it.
    IntraOccluderTest() : occluder({0.0f, 0.0f, 0.0f}, 5.0f) {}

    void add(const Entry& e) {
        meshes.push_back(e.closed ? occltest::boxMesh(e.box)
                                  : occltest::quadMesh(float(e.box[0]), float(e.box[2]), float(e.box[3]),
                                                       float(e.box[5]), float(e.box[4])));
        // Labelled entries get a scope that matches their box, since distances and compare values
        // are checked on them. The area is 1.0 for all, which is what collectByLabel has to
        // return.
        occluder.addShape(e.id, {meshes.back().get()}, util::Matrixf::identity(),
                          e.label->empty() ? util::Matrixf::identity() : occltest::boxScope(e.box), 1.0, e.label);
    }

    // Declared before the occluder and so destroyed after it, which keeps the source meshes valid
    // for its whole life. Growth of the vector moves the pointers, not the meshes.
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    core::IntraOccluder occluder;
};

TEST_F(IntraOccluderTest, BoxQueriesFollowTheBoxRules) {
    add({2, {0, 0, 0, 2, 2, 2}, true, NONE});
    struct Case {
        const char* what;
        Box3 query;
        bool inside, overlaps, touches;
    };
    // The last column means "overlaps or touches". A query with 0.5 clearance on all sides, such
    // as "within", need not touch a face, and its true comes from the overlap.
    const Case cases[] = {
        {"within", {0.5, 0.5, 0.5, 1.5, 1.5, 1.5}, true, true, true},
        {"half in", {1, 1, 1, 3, 3, 3}, false, true, true},
        {"deeply around", {-1, -1, -1, 3, 3, 3}, false, true, true},
        {"face to face", {2, 0, 0, 3, 2, 2}, false, false, true},
        {"face to face, shifted", {2, 1, 1, 3, 3, 3}, false, false, true},
        {"apart", {2.5, 0, 0, 3, 2, 2}, false, false, false},
    };
    for (const Case& c : cases) {
        const auto mesh = occltest::boxMesh(c.query);
        const auto q = occltest::triangles(*mesh);
        // The exclusion 2 equals the entry's own id, yet hides nothing here: "within" still
        // expects true.
        EXPECT_EQ(occluder.inside(*q, FAR_ORIGIN, TOLERANCE, 2, L""), c.inside) << c.what;
        EXPECT_EQ(occluder.overlaps(*q, true, FAR_ORIGIN, TOLERANCE, 2, L""), c.overlaps) << c.what;
        EXPECT_EQ(occluder.overlaps(*q, true, FAR_ORIGIN, TOLERANCE, 2, L"") ||
                      occluder.touches(*q, FAR_ORIGIN, TOLERANCE, 2, L""),
                  c.touches)
            << c.what;
    }
}

TEST_F(IntraOccluderTest, OpenEntriesAreFoundOnlyByTheLabelQueries) {
    // The quad at y = 1 cuts the query box in half, while the closed entry stands apart from it at
    // x = 5, so neither may answer a mesh query.
    add({3, {0, 1, 0, 2, 1, 2}, false, TOWER});
    add({4, {5, 0, 0, 6, 7, 1}, true, TOWER});
    const auto mesh = occltest::boxMesh({0.5, 0.5, 0.5, 1.5, 1.5, 1.5});
    const auto q = occltest::triangles(*mesh);
    EXPECT_FALSE(occluder.overlaps(*q, true, FAR_ORIGIN, TOLERANCE, 0, L""));
    EXPECT_FALSE(occluder.touches(*q, FAR_ORIGIN, TOLERANCE, 0, L""));
    EXPECT_FALSE(occluder.inside(*q, FAR_ORIGIN, TOLERANCE, 0, L""));
    EXPECT_EQ(occluder.countByLabel(0, L"tower"), 2u);
    EXPECT_EQ(occluder.countByLabel(0, L"other"), 0u);
    std::vector<double> areas;
    occluder.collectByLabel(areas, 0, L"tower");
    EXPECT_EQ(areas, (std::vector<double>{1.0, 1.0}));
    // The query scope 0.5 above the open quad's (flat) scope.
    EXPECT_NEAR(occluder.minimumDistance(occltest::boxScope({0, 1.5, 0, 1, 2, 1}), FAR_ORIGIN, 0, L"tower"), 0.5, 1e-6);
    EXPECT_EQ(occluder.minimumDistance(occltest::boxScope({0, 1.5, 0, 1, 2, 1}), FAR_ORIGIN, 0, L"other"),
              1.7976931348623157e308);
    // World box maxima on y, not moved by any origin.
    std::vector<double> tops;
    occluder.collectForCompare(tops, 1, true, FAR_ORIGIN, 0, L"tower");
    // Sorted because the order follows the octree cells and not the insertion; the next test
    // checks the order itself.
    std::sort(tops.begin(), tops.end());
    EXPECT_EQ(tops, (std::vector<double>{1.0, 7.0}));
}

TEST_F(IntraOccluderTest, CollectForCompareWalksTheOctreeInPreOrder) {
    add({5, {-4, 0, -4, 4, 3, 4}, true, TOWER}); // spans the root cell
    add({6, {1, 0, 1, 2, 7, 2}, true, TOWER});   // deeper cell
    std::vector<double> tops;
    occluder.collectForCompare(tops, 1, true, {}, 0, L"tower");
    // Compared unsorted on purpose: the wide entry's 3.0 must come before the 7.0 of the entry in
    // the deeper cell.
    EXPECT_EQ(tops, (std::vector<double>{3.0, 7.0}));
}

TEST_F(IntraOccluderTest, DisabledEntriesAreInvisibleToTheMeshQueriesOnly) {
    add({2, {0, 0, 0, 2, 2, 2}, true, NONE});
    add({3, {0, 0, 0, 2, 2, 2}, true, TOWER});
    // The repeated 2 shows that switching sets a state. A mere toggle would turn entry 2 off and
    // on again, and the overlap below would still be found.
    occluder.exclusionLists[9] = {2, 3, 2};
    const auto mesh = occltest::boxMesh({0.5, 0.5, 0.5, 1.5, 1.5, 1.5});
    const auto q = occltest::triangles(*mesh);
    occluder.setEntriesEnabled(9, false);
    EXPECT_FALSE(occluder.overlaps(*q, true, {}, TOLERANCE, 0, L""));
    EXPECT_FALSE(occluder.inside(*q, {}, TOLERANCE, 0, L""));
    // Entry 3 is disabled at this point, but counting and distance still see it.
    EXPECT_EQ(occluder.countByLabel(0, L"tower"), 1u);
    EXPECT_LT(occluder.minimumDistance(occltest::boxScope({0.5, 0.5, 0.5, 1.5, 1.5, 1.5}), {}, 0, L"tower"), 1e-6);
    occluder.setEntriesEnabled(8, false); // no list: nothing
    occluder.setEntriesEnabled(9, true);
    EXPECT_TRUE(occluder.overlaps(*q, true, {}, TOLERANCE, 0, L""));
    // With this label only entry 3 can answer, so it must have been switched back on along with
    // entry 2.
    EXPECT_TRUE(occluder.inside(*q, {}, TOLERANCE, 0, L"tower"));
}

TEST_F(IntraOccluderTest, AddingAnIdTwiceIsRefusedAndChangesNothing) {
    add({2, {0, 0, 0, 2, 2, 2}, true, NONE});
    // This box lies beyond the initial half size of 5. The refusal must come before anything is
    // stored, as the entry list, the label count and the octree are each checked for traces of it.
    const auto other = occltest::boxMesh({10, 0, 0, 11, 1, 1});
    EXPECT_THROW(occluder.addShape(2, {other.get()}, util::Matrixf::identity(), util::Matrixf::identity(), 0.0, TOWER),
                 std::logic_error);
    EXPECT_EQ(occluder.entries().size(), 1u);
    EXPECT_EQ(occluder.countByLabel(0, L"tower"), 0u);
    EXPECT_EQ(occluder.octree().collectValues().size(), 1u);
    const auto q = occltest::triangles(*occltest::boxMesh({0.5, 0.5, 0.5, 1.5, 1.5, 1.5}));
    EXPECT_TRUE(occluder.overlaps(*q, true, {}, TOLERANCE, 0, L""));
    // No meshes: no entry.
    occluder.addShape(7, {}, util::Matrixf::identity(), util::Matrixf::identity(), 0.0, TOWER);
    EXPECT_EQ(occluder.entries().size(), 1u);
    EXPECT_EQ(occluder.octree().collectValues().size(), 1u);
}

TEST(IntraOccluder, GrowsFromAnyStartToFarEntries) {
    // Sizes of 0 and -3 are degenerate starts: no multiplying of 0 would reach an entry about 500
    // away, and the half size read back must not be negative.
    for (const float halfSize : {5.0f, 0.0f, -3.0f}) {
        core::IntraOccluder occluder({1.0f, 1.0f, 1.0f}, halfSize);
        EXPECT_GE(occluder.octree().getHalfSize(), 0.0f);
        const auto near = occltest::boxMesh({0, 0, 0, 2, 2, 2});
        const auto far = occltest::boxMesh({300, 0, -500, 302, 2, -498});
        occluder.addShape(2, {near.get()}, util::Matrixf::identity(), util::Matrixf::identity(), 0.0, NONE);
        occluder.addShape(3, {far.get()}, util::Matrixf::identity(), util::Matrixf::identity(), 0.0, NONE);
        // Each query fits in just one of the two entries, so the check also fails if growing
        // towards the far entry loses the near one.
        for (const Box3& b : {Box3{0.5, 0.5, 0.5, 1.5, 1.5, 1.5}, Box3{300.5, 0.5, -499.5, 301.5, 1.5, -498.5}}) {
            const auto q = occltest::triangles(*occltest::boxMesh(b));
            EXPECT_TRUE(occluder.inside(*q, {}, TOLERANCE, 0, L"")) << halfSize << " " << b[0];
        }
    }
}

TEST(IntraOccluder, AnEmptyOccluderAnswersNeutrally) {
    // The occluder is const, so this also holds the queries to being callable without changing it.
    const core::IntraOccluder occluder({0.0f, 0.0f, 0.0f}, 1.0f);
    const auto q = occltest::triangles(*occltest::boxMesh({0, 0, 0, 1, 1, 1}));
    EXPECT_FALSE(occluder.overlaps(*q, true, {}, TOLERANCE, 0, L""));
    EXPECT_FALSE(occluder.touches(*q, {}, TOLERANCE, 0, L""));
    EXPECT_EQ(occluder.minimumDistance(util::Matrixf::identity(), {}, 0, L"a"), 1.7976931348623157e308);
    std::vector<double> values;
    occluder.collectForCompare(values, 0, false, {}, 0, L"");
    occluder.collectByLabel(values, 0, L"");
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(occluder.countByLabel(0, L""), 0u);
}

} // namespace
