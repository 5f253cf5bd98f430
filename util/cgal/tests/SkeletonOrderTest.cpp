// The skeleton's results do not depend on where the heap puts CGAL's events: the same input gives
// the same roof and offset meshes, vertex for vertex, whatever was allocated before.
#include "util/cgal/CgalSkeleton.h"
#include "util/cgal/Offset.h"
#include "util/cgal/Roof.h"
#include "util/cgal/tests/SkeletonTestSupport.h"

#include <CGAL/create_straight_skeleton_from_polygon_with_holes_2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace cgaltest;

// A plus sign of arms 4 wide: four reflex corners meeting split events at the same time.
const Ring PLUS{{4, 0}, {8, 0}, {8, 4}, {12, 4}, {12, 8}, {8, 8}, {8, 12}, {4, 12}, {4, 8}, {0, 8}, {0, 4}, {4, 4}};
// A comb of three teeth.
const Ring COMB{{0, 0}, {14, 0}, {14, 8}, {12, 8}, {12, 3}, {8, 3}, {8, 8}, {6, 8}, {6, 3}, {2, 3}, {2, 8}, {0, 8}};
// A frame: a square lot with a square courtyard.
const Ring FRAME_OUTER = square(0, 0, 20);
const Ring FRAME_HOLE = reversed(square(6, 6, 8));
// A 30 x 14 lot with two square courtyards.
const Ring TWO_OUTER{{0, 0}, {30, 0}, {30, 14}, {0, 14}};
const std::vector<Ring> TWO_HOLES{reversed(square(4, 4, 6)), reversed(square(20, 4, 6))};

std::string text(const util::Mesh* m) {
    if (!m)
        return "none\n";
    std::string out;
    char line[96];
    for (const util::Vector3f& v : m->vertices) {
        std::snprintf(line, sizeof line, "v %a %a %a\n", static_cast<double>(v.x), static_cast<double>(v.y),
                      static_cast<double>(v.z));
        out += line;
    }
    for (const util::Mesh::Polygon& f : m->faces) {
        out += "f";
        for (std::uint32_t i : f.indices)
            out += " " + std::to_string(i);
        out += "\n";
    }
    return out;
}

struct Case {
    const char* name;
    Ring outer;
    std::vector<Ring> holes;
    // A roof type (0 hip, 2 gable) or, below 0, an offset by `distance`.
    int roofType;
    double distance;
};

const Case CASES[] = {
    {"hip roof over a plus", PLUS, {}, 0, 0},
    {"hip roof over a comb", COMB, {}, 0, 0},
    {"gable roof over a plus", PLUS, {}, 2, 0},
    {"gable roof over a comb", COMB, {}, 2, 0},
    {"hip roof over a courtyard lot", FRAME_OUTER, {FRAME_HOLE}, 0, 0},
    {"inward offset of a plus", PLUS, {}, -1, -1.0},
    {"inward offset of a comb", COMB, {}, -1, -0.5},
    {"outward offset of a comb", COMB, {}, -1, 0.75},
    {"inward offset of a courtyard lot", FRAME_OUTER, {FRAME_HOLE}, -1, -1.5},
    {"deep inward offset of a courtyard lot", FRAME_OUTER, {FRAME_HOLE}, -1, -2.9},
    {"inward offset of a two-courtyard lot", TWO_OUTER, TWO_HOLES, -1, -1.0},
    {"gable roof over a courtyard lot", FRAME_OUTER, {FRAME_HOLE}, 2, 0},
};

std::string compute(const Case& c) {
    const util::Mesh m = ringsMesh(c.outer, c.holes);
    const util::Mesh::HoleMap holes(m.holes);
    if (c.roofType < 0)
        return text(cgal::offsetFace(m, holes, c.distance).get());
    std::vector<std::uint64_t> gables;
    const auto roof =
        cgal::createRoofMesh(m, holes, 0, static_cast<cgal::RoofTypeCode>(c.roofType), 30, false, 0, 0, gables);
    std::string out = text(roof.get());
    for (std::uint64_t g : gables)
        out += "g " + std::to_string(g) + "\n";
    return out;
}

// The view of a CGAL skeleton, every link written out.
std::string viewText(const Ring& outer, const std::vector<Ring>& holes) {
    auto points = [](const Ring& r) {
        std::vector<cgal::Point> p;
        for (const auto& q : r)
            p.emplace_back(static_cast<double>(q[0]), static_cast<double>(q[1]));
        return p;
    };
    const std::vector<cgal::Point> p = points(outer);
    std::deque<cgal::Polygon> hs;
    for (const Ring& h : holes) {
        const std::vector<cgal::Point> q = points(h);
        hs.emplace_back(q.begin(), q.end());
    }
    const auto s = CGAL::create_interior_straight_skeleton_2(p.begin(), p.end(), hs.begin(), hs.end(), cgal::Kernel());
    if (!s)
        return "none\n";
    const cgal::SkeletonView view = cgal::makeSkeletonView(*s);
    std::string out;
    char line[160];
    for (const cgal::SkeletonView::Vertex& v : view.vertices) {
        std::snprintf(line, sizeof line, "v %a %a %a %d %d\n", v.x, v.y, v.time, v.id, v.halfedge);
        out += line;
    }
    for (const cgal::SkeletonView::Halfedge& h : view.halfedges) {
        std::snprintf(line, sizeof line, "h %d %d %d %d %d %d\n", h.id, h.twin, h.next, h.prev, h.vertex, h.face);
        out += line;
    }
    for (const cgal::SkeletonView::Face& f : view.faces) {
        std::snprintf(line, sizeof line, "f %d %d\n", f.id, f.halfedge);
        out += line;
    }
    return out;
}

// `work` in a thread of its own after shuffling the allocator's free lists: blocks of the sizes
// CGAL asks for, every other one held and the rest freed in an order of the round, so that CGAL's
// events land at addresses in another order each round.
template <class Work> void onShuffledHeap(int round, Work work) {
    std::thread worker([&] {
        std::mt19937 random(static_cast<std::mt19937::result_type>(round));
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int k = 0; k < 6000; ++k)
            blocks.emplace_back(new char[static_cast<std::size_t>(24 + 8 * (k % 80))]);
        std::vector<std::size_t> freed;
        for (std::size_t k = 0; k < blocks.size(); k += 2)
            freed.push_back(k);
        std::shuffle(freed.begin(), freed.end(), random);
        for (std::size_t k : freed)
            blocks[k].reset();
        work();
    });
    worker.join();
}

TEST(SkeletonOrder, TheViewOfACourtyardLotIsTheSameWhereverTheHeapPutsTheEvents) {
    const struct {
        const char* name;
        Ring outer;
        std::vector<Ring> holes;
    } cases[] = {
        {"a square courtyard", FRAME_OUTER, {FRAME_HOLE}},
        {"two courtyards", TWO_OUTER, TWO_HOLES},
        {"a plus", PLUS, {}},
        {"a comb", COMB, {}},
    };
    for (const auto& c : cases) {
        const std::string first = viewText(c.outer, c.holes);
        for (int round = 0; round < 16; ++round) {
            std::string again;
            onShuffledHeap(round, [&] { again = viewText(c.outer, c.holes); });
            ASSERT_EQ(again, first) << c.name << ", round " << round;
        }
    }
}

// Every case computed on a shuffled heap.
std::vector<std::string> computeOnShuffledHeap(int round) {
    std::vector<std::string> out;
    onShuffledHeap(round, [&] {
        for (const Case& c : CASES)
            out.push_back(compute(c));
    });
    return out;
}

TEST(SkeletonOrder, RoofsAndOffsetsAreTheSameWhereverTheHeapPutsTheEvents) {
    std::vector<std::string> first;
    for (const Case& c : CASES) {
        first.push_back(compute(c));
        ASSERT_NE(first.back(), "none\n") << c.name;
    }
    for (int round = 0; round < 24; ++round) {
        const std::vector<std::string> again = computeOnShuffledHeap(round);
        for (std::size_t k = 0; k < std::size(CASES); ++k)
            ASSERT_EQ(again[k], first[k]) << CASES[k].name << ", round " << round;
    }
}

} // namespace
