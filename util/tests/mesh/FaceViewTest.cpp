/*
 * Checks how hole groups are read from a flat table and how a view exposes one face's index lists.
 * A helper turns the groups into plain pairs, so expected and actual results compare directly. The
 * last test queries the mesh itself through the same table layout.
 */
#include "MeshTestSupport.h"

#include "util/FaceView.h"

#include <utility>

namespace {

using namespace meshtest;

using Groups = std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>;

constexpr std::uint32_t END = util::HOLE_GROUP_END;

Groups readGroups(const std::vector<std::uint32_t>& table) {
    Groups out;
    for (const util::HoleGroup& g : util::HoleGroups(table))
        out.emplace_back(g.outer, std::vector<std::uint32_t>(g.holes.begin(), g.holes.end()));
    return out;
}

// The groups are read as written: nothing is dropped, joined or reordered.
TEST(FaceViewTest, HoleGroupsReadTheTableAsWritten) {
    // A group starts with its outer face, and the entries up to the end marker are its holes. A
    // marker standing where an outer face is due is read as one, so {5, END, END} yields a second
    // group with outer value END.
    const struct {
        const char* name;
        std::vector<std::uint32_t> table;
        Groups groups;
    } cases[] = {
        {"empty", {}, {}},
        {"one group", {0, 1, 2, END}, {{0, {1, 2}}}},
        {"two groups", {0, 1, END, 3, 4, 5, END}, {{0, {1}}, {3, {4, 5}}}},
        {"group without holes", {3, END, 0, 1, END}, {{3, {}}, {0, {1}}}},
        {"last group unterminated", {0, 1, END, 2, 3}, {{0, {1}}, {2, {3}}}},
        {"outer face alone at the end", {0, 1, END, 7}, {{0, {1}}, {7, {}}}},
        {"repeated end", {5, END, END}, {{5, {}}, {END, {}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readGroups(c.table), c.groups) << c.name;
}

TEST(FaceViewTest, FaceViewShowsTheFaceLists) {
    Mesh m = square();
    Polygon& f = m.faces[0];
    f.normalIndices = {0, 0, 0, 0};
    // Filling set 2 alone shows that a set without indices reports no UVs.
    f.uvIndices[2] = {3, 2, 1, 0};
    const util::FaceView view(m, 0);
    EXPECT_EQ(view.cornerCount(), 4u);
    EXPECT_EQ(std::vector<std::uint32_t>(view.vertexIndices().begin(), view.vertexIndices().end()), f.indices);
    EXPECT_EQ(view.normalIndices().size(), 4u);
    EXPECT_FALSE(view.hasUVs(0));
    EXPECT_TRUE(view.uvIndices(0).empty());
    ASSERT_TRUE(view.hasUVs(2));
    EXPECT_EQ(view.uvIndices(2)[0], 3u);
    EXPECT_EQ(view.normal(), f.normal);
}

TEST(FaceViewTest, HoleQueriesOverGroups) {
    Mesh m = square();
    // Faces 0 and 1 open their groups, so they are outer faces and not holes.
    m.holes = {0, 2, END, 1, 3, END};
    EXPECT_TRUE(m.isHoleFace(2));
    EXPECT_TRUE(m.isHoleFace(3));
    EXPECT_FALSE(m.isHoleFace(0));
    EXPECT_FALSE(m.isHoleFace(1));
}

} // namespace
