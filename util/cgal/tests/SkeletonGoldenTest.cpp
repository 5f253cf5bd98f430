// Golden dumps of CGAL skeletons through the view: list orders, ids, points, times and links.
// Regenerate with GNR_WRITE_GOLDEN=1 after a deliberate CGAL upgrade.
#include "util/cgal/tests/SkeletonTestSupport.h"

#include <CGAL/create_straight_skeleton_2.h>
#include <CGAL/create_straight_skeleton_from_polygon_with_holes_2.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>

namespace {

using namespace cgaltest;

std::string dump(const cgal::SkeletonView& s) {
    std::ostringstream out;
    char line[256];
    for (std::size_t i = 0; i < s.vertices.size(); ++i) {
        const auto& v = s.vertices[i];
        std::snprintf(line, sizeof line, "V %zu id=%d p=(%.17g, %.17g) t=%.17g h=%d\n", i, v.id, v.x, v.y, v.time,
                      v.halfedge);
        out << line;
    }
    for (std::size_t i = 0; i < s.halfedges.size(); ++i) {
        const auto& h = s.halfedges[i];
        std::snprintf(line, sizeof line, "H %zu id=%d twin=%d next=%d prev=%d v=%d f=%d\n", i, h.id, h.twin, h.next,
                      h.prev, h.vertex, h.face);
        out << line;
    }
    for (std::size_t i = 0; i < s.faces.size(); ++i) {
        std::snprintf(line, sizeof line, "F %zu id=%d h=%d\n", i, s.faces[i].id, s.faces[i].halfedge);
        out << line;
    }
    return out.str();
}

void compare(const std::string& name, const std::string& actual) {
    const std::string path = std::string(GNR_CGAL_GOLDEN_DIR) + "/" + name + ".txt";
    if (std::getenv("GNR_WRITE_GOLDEN")) {
        std::ofstream(path) << actual;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << name;
}

TEST(SkeletonGolden, Rectangle10x4) {
    const auto p = points({{0, 0}, {10, 0}, {10, 4}, {0, 4}});
    const auto s = CGAL::create_interior_straight_skeleton_2(p.begin(), p.end(), cgal::Kernel());
    ASSERT_TRUE(s);
    compare("rectangle-10x4", dump(cgal::makeSkeletonView(*s)));
}

TEST(SkeletonGolden, SquareWithHole) {
    const auto p = points(square(0, 0, 10));
    const auto q = points(reversed(square(4, 4, 2)));
    std::deque<cgal::Polygon> holes{cgal::Polygon(q.begin(), q.end())};
    const auto s = CGAL::create_interior_straight_skeleton_2(p.begin(), p.end(), holes.begin(), holes.end(),
                                                             cgal::Kernel());
    ASSERT_TRUE(s);
    compare("square-10-hole-2", dump(cgal::makeSkeletonView(*s)));
}

TEST(SkeletonGolden, ExteriorSquareAtTwo) {
    const auto p = points(square(0, 0, 10));
    const auto s = CGAL::create_exterior_straight_skeleton_2(2.0, p.begin(), p.end(), cgal::Kernel());
    ASSERT_TRUE(s);
    compare("exterior-square-10-d2", dump(cgal::makeSkeletonView(*s)));
}

} // namespace
