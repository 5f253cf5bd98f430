/*
 * Tests the face offset on hand-computed shapes, on refused input, on damaged skeleton links and
 * against CGAL's own offset polygons. The result layout underlies nearly all checks: first one
 * border face per input edge, in ring order, then the inside faces, with outlines positive and
 * holes negative in area. A fixed corpus of footprints serves both the comparison with CGAL and
 * the thread test, which demands results equal to those of a single-threaded run.
 */
#include "util/cgal/Offset.h"
#include "util/cgal/tests/SkeletonTestSupport.h"

#include "util/base/RuntimeErrorST.h"

#include <CGAL/create_offset_polygons_from_polygon_with_holes_2.h>
#include <CGAL/create_straight_skeleton_2.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <random>
#include <set>
#include <thread>

namespace {

using namespace cgaltest;

// Takes the hole table from the mesh itself, so a test states its holes once, when it builds the
// mesh.
std::unique_ptr<util::Mesh> offset(const util::Mesh& m, double d) {
    return cgal::offsetFace(m, util::Mesh::HoleMap(m.holes), d);
}

// A closed ring has as many edges as corners, so this is the number of border faces and also the
// index of the first inside face.
std::size_t edgeCount(const Ring& outer, const std::vector<Ring>& holes) {
    std::size_t n = outer.size();
    for (const Ring& h : holes)
        n += h.size();
    return n;
}

// Signed area of the inside faces: outlines counter-clockwise, holes clockwise.
double insideArea(const util::Mesh& m, std::size_t borderCount) {
    double a = 0;
    for (std::size_t f = borderCount; f < m.faces.size(); ++f)
        a += faceArea(m, f);
    return a;
}

// Absolute values are summed face by face, so a border face wound the other way cannot cancel
// another and hide a gap.
double borderArea(const util::Mesh& m, std::size_t borderCount) {
    double a = 0;
    for (std::size_t f = 0; f < borderCount; ++f)
        a += std::fabs(faceArea(m, f));
    return a;
}

// Compares exactly: input corners have to reach the result unchanged as floats, not merely close
// by.
bool faceHasPoint(const util::Mesh& m, std::size_t f, const std::array<float, 2>& p) {
    for (std::uint32_t i : m.faces[f].indices)
        if (m.vertices[i].x == p[0] && m.vertices[i].y == p[1])
            return true;
    return false;
}

// Counter-clockwise, area 100, with its centre 5 away from each side. The expected numbers in the
// tests below follow from these.
const Ring kTen = square(0, 0, 10);

// Moving each side in by 2 leaves a 6 x 6 square of 36. Each trapezoid has (10 + 6) / 2 * 2 = 16,
// and 4 * 16 + 36 gives back the 100 of the input.
TEST(OffsetFace, SquareInwardGivesTrapezoidsAndSharedInnerSquare) {
    const util::Mesh m = ringsMesh(kTen, {}, 3.0f);
    const auto r = offset(m, -2);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->faces.size(), 5u);
    EXPECT_NEAR(faceArea(*r, 4), 36.0, 1e-4);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(faceArea(*r, k), 16.0, 1e-4) << k;
        // Border face k lies on edge k of the ring.
        EXPECT_TRUE(faceHasPoint(*r, k, kTen[k]) && faceHasPoint(*r, k, kTen[(k + 1) % 4])) << k;
    }
    // Four distinct indices mean that the inner square repeats no vertex.
    const std::set<std::uint32_t> inner(r->faces[4].indices.begin(), r->faces[4].indices.end());
    EXPECT_EQ(inner.size(), 4u);
    for (std::uint32_t i : inner) {
        int uses = 0;
        for (std::size_t k = 0; k < 4; ++k)
            for (std::uint32_t j : r->faces[k].indices)
                uses += j == i;
        // Each inner corner belongs to two neighbouring trapezoids. Counting by index, not by
        // position, shows that the faces share vertices and do not hold copies of them.
        EXPECT_EQ(uses, 2);
    }
    for (const auto& v : r->vertices)
        EXPECT_EQ(v.z, 3.0f);
    EXPECT_TRUE(r->holes.empty());
    EXPECT_EQ(r->name, "m");
}

// The sides meet at depth 5, so at 6 no inside face is left. Each border face is then the whole
// skeleton face of its edge, a triangle of 10 * 5 / 2 = 25.
TEST(OffsetFace, SquareBeyondInradiusGivesSkeletonTrianglesOnly) {
    const auto r = offset(ringsMesh(kTen), -6);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->faces.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(r->faces[k].indices.size(), 3u);
        EXPECT_NEAR(faceArea(*r, k), 25.0, 1e-6);
    }
}

// Boundary case between the two tests above: the distance equals the time of the centre node. Each
// triangle must still end in the node itself, at exactly (5, 5), and no inside face of zero area
// may appear.
TEST(OffsetFace, OffsetEqualToNodeTimeAddsTheNodeUncrossed) {
    const auto r = offset(ringsMesh(kTen), -5);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->faces.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_TRUE(faceHasPoint(*r, k, {5, 5})) << k;
}

// The corners stay sharp, so the outline grows to 14 x 14 = 196 and the band is 196 - 100 = 96.
// The inside face covers the whole grown outline, the original square included.
TEST(OffsetFace, SquareOutwardGivesBandAndGrownOutline) {
    const auto r = offset(ringsMesh(kTen), 2);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->faces.size(), 5u);
    EXPECT_NEAR(faceArea(*r, 4), 196.0, 1e-4);
    EXPECT_NEAR(borderArea(*r, 4), 96.0, 1e-4);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_TRUE(faceHasPoint(*r, k, kTen[k]) && faceHasPoint(*r, k, kTen[(k + 1) % 4])) << k;
    EXPECT_TRUE(r->holes.empty());
}

TEST(OffsetFace, HoleTablesInBothDirections) {
    struct Case {
        const char* name;
        Ring hole;
        double d;
        std::vector<double> insideAreas;
    };
    // Outward by 1 the outline becomes 12 x 12 and the 4 x 4 hole shrinks to 2 x 2. Outward by 2
    // the 2 x 2 hole closes and only 14 x 14 remains. Inward by 1 the outline becomes 8 x 8 and
    // the 2 x 2 hole grows to 4 x 4.
    const Case cases[] = {
        {"outward, hole shrinks", reversed(square(3, 3, 4)), 1.0, {144.0, -4.0}},
        {"outward, hole narrower than 2d", reversed(square(4, 4, 2)), 2.0, {196.0}},
        {"inward, hole grows", reversed(square(4, 4, 2)), -1.0, {64.0, -16.0}},
    };
    for (const Case& c : cases) {
        const auto r = offset(ringsMesh(kTen, {c.hole}), c.d);
        ASSERT_TRUE(r) << c.name;
        // Four outline edges plus four hole edges. The count also holds where the hole closes,
        // since its edges keep their border faces.
        const std::size_t b = 8;
        ASSERT_EQ(r->faces.size(), b + c.insideAreas.size()) << c.name;
        for (std::size_t k = 0; k < c.insideAreas.size(); ++k)
            EXPECT_NEAR(faceArea(*r, b + k), c.insideAreas[k], 1e-4) << c.name << " " << k;
        // A group in the hole table is the outline's face index, its holes' face indices and the
        // end mark. An outline without holes gets no group.
        if (c.insideAreas.size() == 2)
            EXPECT_EQ(r->holes, (std::vector<std::uint32_t>{8, 9, util::HOLE_GROUP_END})) << c.name;
        else
            EXPECT_TRUE(r->holes.empty()) << c.name;
        // Border faces: the outer ring's edges first, then the hole's, each on its edge (outward
        // the hole is offset as its reversed ring).
        const Ring hole = c.d > 0 ? reversed(c.hole) : c.hole;
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_TRUE(faceHasPoint(*r, k, kTen[k]) && faceHasPoint(*r, k, kTen[(k + 1) % 4])) << c.name << k;
            EXPECT_TRUE(faceHasPoint(*r, 4 + k, hole[k]) && faceHasPoint(*r, 4 + k, hole[(k + 1) % 4])) << c.name << k;
        }
    }
}

TEST(OffsetFace, RefusedInputGivesNull) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Ring outer;
        std::vector<Ring> holes;
        double d;
    };
    // Each row goes wrong in one respect, and several come in both directions because inward and
    // outward offsets wind the rings differently on their way to the skeleton. A refusal is a null
    // result, not an exception.
    const Case cases[] = {
        {"bow-tie outer", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {}, -1},
        {"hole with repeated point", kTen, {{{4, 4}, {4, 6}, {4, 6}, {6, 6}, {6, 4}}}, -1},
        {"two points", {{0, 0}, {1, 0}}, {}, -1},
        {"two-point hole", kTen, {{{4, 4}, {5, 5}}}, 1},
        {"NaN coordinate", {{0, 0}, {10, 0}, {10, nan}, {0, 10}}, {}, -1},
        {"infinite coordinate", {{0, 0}, {inf, 0}, {10, 10}, {0, 10}}, {}, 1},
        {"clockwise outer", reversed(kTen), {}, 2},
        {"hole wound like outer", kTen, {square(4, 4, 2)}, -1},
        {"hole wound like outer, outward", kTen, {square(4, 4, 2)}, 1},
        {"NaN distance", kTen, {}, std::numeric_limits<double>::quiet_NaN()},
        // Rings CGAL's builder must not see (a hole across the outline made it read freed memory).
        {"hole across the outline", kTen, {reversed(square(8, 4, 4))}, -1},
        {"hole across the outline, outward", kTen, {reversed(square(8, 4, 4))}, 1},
        {"hole outside", kTen, {reversed(square(12, 4, 2))}, -1},
        {"hole touching the outline", kTen, {reversed(square(0, 4, 2))}, -1},
        {"hole corner on the outline", kTen, {{{10, 5}, {8, 4}, {8, 6}}}, -1},
        {"overlapping holes", kTen, {reversed(square(2, 2, 3)), reversed(square(4, 4, 3))}, -1},
        {"hole inside a hole", kTen, {reversed(square(2, 2, 6)), reversed(square(4, 4, 1))}, 1},
        {"holes sharing a corner", kTen, {reversed(square(2, 2, 2)), reversed(square(4, 4, 2))}, -1},
        // CGAL 5.5.1 ran out of memory on a ring of coordinates of 1e30 with edges of 1e-38.
        {"edge below resolution", {{0, 0}, {1e-38f, 0}, {1e30f, 1e30f}, {0, 1e30f}}, {}, 1},
        {"outward distance below resolution", {{0, 0}, {1e30f, 0}, {1e30f, 1e30f}, {0, 1e30f}}, {}, 0.5},
        {"edge below resolution, inward", {{0, 0}, {1e-38f, 0}, {1e30f, 1e30f}, {0, 1e30f}}, {}, -1},
        {"hole edge below resolution",
         {{-1e30f, -1e30f}, {1e30f, -1e30f}, {1e30f, 1e30f}, {-1e30f, 1e30f}},
         {{{0, 0}, {0, 1e20f}, {1e20f, 1e20f}, {1e20f, 0}, {1e-20f, 0}}},
         -1},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(offset(ringsMesh(c.outer, c.holes), c.d)) << c.name;
}

// The corners are finite and the ring is simple, so this is not refused like the inputs above. The
// failure shows only in the computed node times and is reported by an exception, whose exact text
// is checked.
TEST(OffsetFace, UnboundedNodeTimeThrows) {
    const Ring huge{{-FLT_MAX, -FLT_MAX}, {FLT_MAX, -FLT_MAX}, {FLT_MAX, FLT_MAX}, {-FLT_MAX, FLT_MAX}};
    try {
        offset(ringsMesh(huge), -1);
        FAIL() << "no exception";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "skeleton computation failed!");
    }
}

// The slot at the top, from x = 4.5 to 5.5, is 1 wide and closes when both walls move by 0.6. The
// outline becomes 11.2 x 11.2 = 125.44, and the 6 x 6 court is cut off as a lake of 4.8 x 4.8 =
// 23.04.
TEST(OffsetFace, GrownCShapeKeepsItsLakeAsHole) {
    const Ring c{{0, 0}, {10, 0}, {10, 10}, {5.5f, 10}, {5.5f, 8},  {8, 8},
                 {8, 2}, {2, 2},  {2, 8},   {4.5f, 8},  {4.5f, 10}, {0, 10}};
    const auto r = offset(ringsMesh(c), 0.6);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->faces.size(), c.size() + 2);
    EXPECT_NEAR(faceArea(*r, 12), 125.44, 1e-3);
    EXPECT_NEAR(faceArea(*r, 13), -23.04, 1e-3);
    EXPECT_EQ(r->holes, (std::vector<std::uint32_t>{12, 13, util::HOLE_GROUP_END}));
}

// The neck of the hole is 0.5 high and closes at 0.5 from each side, leaving the two 4 x 4 ends as
// separate 3 x 3 holes. The outline grows to 21 x 11 = 231. Both loops must stand in the one group
// of outline 16.
TEST(OffsetFace, DumbbellHoleSplitKeepsBothLoopsAsHoles) {
    const Ring dumbbell = reversed({{2, 3},
                                    {6, 3},
                                    {6, 4.75f},
                                    {12, 4.75f},
                                    {12, 3},
                                    {16, 3},
                                    {16, 7},
                                    {12, 7},
                                    {12, 5.25f},
                                    {6, 5.25f},
                                    {6, 7},
                                    {2, 7}});
    const auto r = offset(ringsMesh({{0, 0}, {20, 0}, {20, 10}, {0, 10}}, {dumbbell}), 0.5);
    ASSERT_TRUE(r);
    // 4 outline edges and 12 dumbbell edges.
    const std::size_t b = 16;
    ASSERT_EQ(r->faces.size(), b + 3);
    EXPECT_NEAR(faceArea(*r, b), 231.0, 1e-3);
    EXPECT_NEAR(faceArea(*r, b + 1), -9.0, 1e-3);
    EXPECT_NEAR(faceArea(*r, b + 2), -9.0, 1e-3);
    EXPECT_EQ(r->holes, (std::vector<std::uint32_t>{16, 17, 18, util::HOLE_GROUP_END}));
}

TEST(OffsetFace, BrokenNextLinkNeverHangs) {
    const auto p = points(square(0, 0, 10));
    const cgal::SkeletonPtr sk = CGAL::create_interior_straight_skeleton_2(p.begin(), p.end(), cgal::Kernel());
    const cgal::SkeletonView good = cgal::makeSkeletonView(*sk);
    int thrown = 0;
    for (std::size_t h = 0; h < good.halfedges.size(); ++h) {
        cgal::SkeletonView broken = good;
        // A halfedge that is its own successor traps any walk that reaches it from another one, so
        // only the step limit can end that walk.
        broken.halfedges[h].next = static_cast<int>(h);
        try {
            cgal::OffsetMeshBuilder(broken, 0, -2, false, false, nullptr);
        } catch (const cgal::BrokenSkeleton&) {
            // Not each self-link has to be noticed, because some are never followed; hence a count
            // that must end above zero. What matters for each one is that the constructor returns
            // or throws.
            ++thrown;
        }
        // Links of halfedges on the unbounded side are never followed.
        if (good.halfedges[h].face < 0)
            continue;
        // An index beyond the list must be caught at whichever halfedge of a face it sits, with no
        // exception to the rule.
        broken.halfedges[h].next = 1000;
        EXPECT_THROW(cgal::OffsetMeshBuilder(broken, 0, -2, false, false, nullptr), cgal::BrokenSkeleton);
    }
    EXPECT_GT(thrown, 0);
}

// ---- against CGAL's own offset builder ----

struct Footprint {
    // The name only labels failures. Outer rings are counter-clockwise and holes clockwise, as the
    // offset demands.
    std::string name;
    Ring outer;
    std::vector<Ring> holes;
};

// Mixes reflex corners, collinear corners, narrow teeth, holes, regular polygons whose bisectors
// meet in one point, and irregular staircases. The offsets used with it make parts split, merge or
// vanish.
std::vector<Footprint> corpus() {
    std::vector<Footprint> c;
    c.push_back({"L", {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}}, {}});
    c.push_back({"U", {{0, 0}, {9, 0}, {9, 7}, {6, 7}, {6, 3}, {3, 3}, {3, 7}, {0, 7}}, {}});
    c.push_back({"collinear", {{0, 0}, {3, 0}, {7, 0}, {10, 0}, {10, 4}, {5, 4}, {0, 4}}, {}});
    Ring comb{{0, 0}, {13, 0}, {13, 4}, {12, 4}, {12, 2}};
    // Runs from right to left along the teeth. For t = 5 it adds (11,2), (11,4), (10,4) and
    // (10,2), a tooth 1 wide and then the foot of the next gap.
    for (int t = 5; t >= 0; --t) {
        const float x = 2.0f * static_cast<float>(t);
        comb.push_back({x + 1, 2});
        comb.push_back({x + 1, 4});
        comb.push_back({x, 4});
        // The last tooth stands on the left side, where the ring closes straight down to (0, 0); a
        // foot point there would add a collinear corner.
        if (t > 0)
            comb.push_back({x, 2});
    }
    c.push_back({"comb", comb, {}});
    c.push_back({"square, one hole", square(0, 0, 12), {reversed(square(2, 2, 3))}});
    c.push_back({"square, three holes",
                 square(0, 0, 12),
                 {reversed(square(1, 1, 2)), reversed(square(6, 1, 3)), reversed(square(2, 7, 4))}});
    for (int n : {5, 6, 8}) {
        Ring r;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * M_PI * k / n;
            r.push_back({static_cast<float>(5 * std::cos(a)), static_cast<float>(5 * std::sin(a))});
        }
        c.push_back({"regular " + std::to_string(n), r, {}});
    }
    // The fixed seed repeats the same footprints from run to run with the same standard library.
    std::mt19937 rng(58);
    for (int i = 0; i < 6; ++i) {
        // Orthogonal staircase footprints on an integer grid.
        std::uniform_int_distribution<int> step(1, 4);
        Ring r{{0, 0}};
        int x = 0, y = 0;
        // x and y only grow, so the stairs cannot cross themselves. Steps 2, 1, 3, 2, 1, 4 give
        // (0,0), (2,0), (2,1), (5,1), (5,3), (6,3), (6,7), and the point (0,7) added after the
        // loop closes the left side.
        for (int s = 0; s < 3; ++s) {
            x += step(rng);
            r.push_back({static_cast<float>(x), static_cast<float>(y)});
            y += step(rng);
            r.push_back({static_cast<float>(x), static_cast<float>(y)});
        }
        r.push_back({0, static_cast<float>(y)});
        c.push_back({"staircase " + std::to_string(i), r, {}});
    }
    return c;
}

// CGAL's offset loops: outlines counter-clockwise, holes clockwise.
std::vector<std::vector<cgal::Point>> oracleLoops(const Footprint& f, double d) {
    const auto p = points(f.outer);
    CGAL::Polygon_with_holes_2<cgal::Kernel> pwh(cgal::Polygon(p.begin(), p.end()));
    for (const Ring& h : f.holes) {
        const auto q = points(h);
        pwh.add_hole(cgal::Polygon(q.begin(), q.end()));
    }
    std::vector<std::vector<cgal::Point>> loops;
    // CGAL takes a positive distance for either direction, so the sign picks the function and is
    // then dropped.
    const auto result = d < 0 ? CGAL::create_interior_skeleton_and_offset_polygons_with_holes_2(-d, pwh)
                              : CGAL::create_exterior_skeleton_and_offset_polygons_with_holes_2(d, pwh);
    // Flattens outlines and holes into one list; which hole belongs to which outline is lost and
    // is not compared.
    for (const auto& poly : result) {
        loops.emplace_back(poly->outer_boundary().begin(), poly->outer_boundary().end());
        for (auto h = poly->holes_begin(); h != poly->holes_end(); ++h)
            loops.emplace_back(h->begin(), h->end());
    }
    return loops;
}

// Signed, so that a hole loop can match only a face of negative area.
double loopArea(const std::vector<cgal::Point>& loop) {
    return CGAL::to_double(CGAL::polygon_area_2(loop.begin(), loop.end(), cgal::Kernel()));
}

// Every corner of one loop lies within tolerance of a corner of the other, both ways.
bool sameCorners(const util::Mesh& m, std::size_t face, const std::vector<cgal::Point>& loop, double tolerance) {
    auto near = [tolerance](double x0, double y0, double x1, double y1) {
        return std::fabs(x0 - x1) <= tolerance && std::fabs(y0 - y1) <= tolerance;
    };
    for (std::uint32_t i : m.faces[face].indices) {
        bool found = false;
        for (const cgal::Point& q : loop)
            found = found || near(m.vertices[i].x, m.vertices[i].y, q.x(), q.y());
        if (!found)
            return false;
    }
    // The second direction is needed: without it a face that lacks some of the loop's corners
    // would pass.
    for (const cgal::Point& q : loop) {
        bool found = false;
        for (std::uint32_t i : m.faces[face].indices)
            found = found || near(m.vertices[i].x, m.vertices[i].y, q.x(), q.y());
        if (!found)
            return false;
    }
    return true;
}

TEST(OffsetFace, InsideFacesMatchCgalOffsetLoopByLoopAndBandsTile) {
    for (const Footprint& f : corpus()) {
        // Hole rings are clockwise and add negative areas: the 12 x 12 square with a 3 x 3 hole
        // gives 144 - 9 = 135.
        double input = ringArea(f.outer);
        for (const Ring& h : f.holes)
            input += ringArea(h);
        const std::size_t b = edgeCount(f.outer, f.holes);
        for (double d : {-0.3, -0.7001, -1.3, 0.4, 1.1}) {
            const std::string name = f.name + " at " + std::to_string(d);
            const auto r = offset(ringsMesh(f.outer, f.holes), d);
            ASSERT_TRUE(r) << name;
            // Each of CGAL's loops is one inside face: same area, same corners.
            const auto loops = oracleLoops(f, d);
            ASSERT_EQ(r->faces.size() - b, loops.size()) << name;
            // Marks loops already taken. With the equal counts checked above, this makes the
            // matching one to one, so two faces cannot both claim the same loop.
            std::vector<bool> used(loops.size(), false);
            for (std::size_t face = b; face < r->faces.size(); ++face) {
                const double area = faceArea(*r, face);
                std::size_t match = loops.size();
                // The search stops at the first match, as match then differs from loops.size().
                // The area tolerance is relative to the input area but never less than 1e-5.
                for (std::size_t k = 0; k < loops.size() && match == loops.size(); ++k)
                    if (!used[k] && std::fabs(loopArea(loops[k]) - area) <= 1e-5 * std::max(1.0, input) &&
                        sameCorners(*r, face, loops[k], 1e-4))
                        match = k;
                ASSERT_LT(match, loops.size()) << name << ": inside face " << face << " of area " << area;
                used[match] = true;
            }
            const double inside = insideArea(*r, b);
            const double band = borderArea(*r, b);
            // Inward, the bands lie within the input and fill it up together with the inside
            // faces. Outward, they lie around the input and in its holes, so input plus bands
            // gives the grown shape: for the 10 x 10 square at 2, 100 + 96 = 196.
            if (d < 0)
                EXPECT_NEAR(band + inside, input, 1e-5 * input) << name;
            else
                EXPECT_NEAR(input + band, inside, 1e-5 * inside) << name;
        }
    }
}

// ---- concurrency ----

std::vector<float> flatten(const std::unique_ptr<util::Mesh>& m) {
    // A null mesh becomes an empty list, so a refusal in one run and a mesh in another compare as
    // different.
    std::vector<float> out;
    if (!m)
        return out;
    for (const auto& v : m->vertices)
        out.insert(out.end(), {v.x, v.y, v.z});
    for (const auto& f : m->faces) {
        // Indices are never negative, so -1 marks the start of a face; without it the same indices
        // divided into other faces would look equal.
        out.push_back(-1);
        for (std::uint32_t i : f.indices)
            out.push_back(static_cast<float>(i));
    }
    return out;
}

TEST(OffsetFaceConcurrency, EightThreadsMatchOneThread) {
    std::vector<Footprint> polygons;
    const auto base = corpus();
    // Repeats the corpus in turn until there are 100 polygons, giving each thread a longer run
    // that overlaps with the others.
    for (int i = 0; i < 100; ++i)
        polygons.push_back(base[static_cast<std::size_t>(i) % base.size()]);
    auto run = [&](std::vector<std::vector<float>>& out) {
        // Odd entries go outward and even ones inward, at one to three times the base distance: i
        // = 4 gives -0.4 * 2 = -0.8, i = 5 gives 0.3 * 3 = 0.9.
        for (std::size_t i = 0; i < polygons.size(); ++i)
            out.push_back(flatten(offset(ringsMesh(polygons[i].outer, polygons[i].holes),
                                         (i % 2 ? 0.3 : -0.4) * static_cast<double>(1 + i % 3))));
    };
    std::vector<std::vector<float>> reference;
    // Runs before any thread starts, so the reference comes from undisturbed calls.
    run(reference);
    std::vector<std::vector<std::vector<float>>> results(8);
    std::vector<std::thread> threads;
    // The threads share only the polygons, which they just read, and each writes to its own slot.
    // The eight slots exist beforehand, so the captured references stay valid.
    for (auto& r : results)
        threads.emplace_back([&run, &r] { run(r); });
    // Joining comes before the comparison, as the slots may not be read while threads still fill
    // them.
    for (auto& t : threads)
        t.join();
    // Compares floats exactly, without a tolerance: the order of vertices and faces must agree as
    // well as the shapes.
    for (const auto& r : results)
        EXPECT_EQ(r, reference);
}

} // namespace
