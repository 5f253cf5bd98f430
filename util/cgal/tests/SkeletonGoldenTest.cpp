// Golden dumps of CGAL skeletons through the view: nodes, times, contour ids, edges and faces.
// Regenerate with GNR_WRITE_GOLDEN=1 after a deliberate CGAL upgrade.
#include "util/cgal/tests/SkeletonTestSupport.h"

#include <CGAL/create_straight_skeleton_2.h>
#include <CGAL/create_straight_skeleton_from_polygon_with_holes_2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>

namespace {

using namespace cgaltest;

// The skeleton in a canonical form: nodes (contour ids, points, times), edges and faces by their
// points, each list sorted. CGAL 5.5.1 breaks ties between coinciding events in an order that
// depends on what the process allocated before (list positions, halfedge ids and stored
// halfedges of the square with a hole differ between a lone run and a full suite), so list
// orders are pinned only where events do not coincide (SkeletonContractTest).
std::string dump(const cgal::SkeletonView& s) {
    char line[256];
    auto pointText = [&](const cgal::SkeletonView::Vertex& v) {
        std::snprintf(line, sizeof line, "(%.17g, %.17g)", v.x, v.y);
        return std::string(line);
    };
    std::vector<std::string> nodes, edges, faces;
    for (const auto& v : s.vertices) {
        const auto& h = s.halfedges[v.halfedge];
        const bool contour = h.face < 0 || s.halfedges[h.twin].face < 0;
        std::snprintf(line, sizeof line, "V %s t=%.17g id=%d\n", pointText(v).c_str(), v.time, contour ? v.id : -1);
        nodes.push_back(line);
    }
    for (const auto& h : s.halfedges) {
        std::string a = pointText(s.vertices[h.vertex]);
        std::string b = pointText(s.vertices[s.halfedges[h.twin].vertex]);
        if (a < b)
            edges.push_back("E " + a + " " + b + (h.face < 0 || s.halfedges[h.twin].face < 0 ? " contour" : "") + "\n");
    }
    for (const auto& f : s.faces) {
        std::vector<std::string> corners;
        int h = f.halfedge;
        do {
            corners.push_back(pointText(s.vertices[s.halfedges[h].vertex]));
            h = s.halfedges[h].next;
        } while (h != f.halfedge);
        std::sort(corners.begin(), corners.end());
        std::string text = "F";
        for (const auto& c : corners)
            text += " " + c;
        faces.push_back(text + "\n");
    }
    std::string out;
    for (auto* list : {&nodes, &edges, &faces}) {
        std::sort(list->begin(), list->end());
        for (const auto& l : *list)
            out += l;
    }
    return out;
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
    const auto s =
        CGAL::create_interior_straight_skeleton_2(p.begin(), p.end(), holes.begin(), holes.end(), cgal::Kernel());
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
