// Triangulation throughput of util::Triangulator on typical and adversarial faces, beside
// earcut (when a local copy of its header is configured) and CGAL's constrained Delaunay
// triangulation with domain marking (when CGAL is installed).
//
//   gnr_triangulation_bench [--dump-polygons=DIR] [benchmark options]
//
// --dump-polygons writes every workload as JSON (a list of faces, each a list of rings of
// [x, y] pairs, outer ring first) for out-of-tree comparisons, and exits.

#include "util/Mesh.h"
#include "util/Triangulator.h"
#include "util/mesh/FaceNormals.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#if GNR_BENCH_EARCUT
#if __has_include(<mapbox/earcut.hpp>)
#include <mapbox/earcut.hpp>
#else
#include <earcut.hpp>
#endif
#endif

#if GNR_BENCH_CGAL
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#endif

namespace {

using Point = std::array<double, 2>;
using Ring = std::vector<Point>;
using Face = std::vector<Ring>; // outer ring counter-clockwise, holes clockwise
using Workload = std::vector<Face>;

// Generates named sets of polygons and times how fast each available triangulator splits them. The
// generators return plain rings of doubles, and workloads() maps a name to the generator call that
// makes its set. Each benchmark function looks its set up by name and builds it before the timed
// loop; for the Triangulator it is also converted to a mesh there, while earcut and CGAL start
// from the rings. All of them finish in report(), which turns face and triangle totals into rates.
// main either dumps the sets or registers one benchmark per set and library, then runs them.
Ring rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Turns a counter-clockwise ring into the clockwise order that holes use here.
Ring reversed(Ring r) {
    return Ring(r.rbegin(), r.rend());
}

// Unit squares at a spacing of 2, 1000 to a row, so none touch. Square 2500 starts at x = 1000, y
// = 4.
Workload quads(int n) {
    Workload w;
    for (int i = 0; i < n; ++i)
        w.push_back({rect(2.0 * (i % 1000), 2.0 * (i / 1000), 2.0 * (i % 1000) + 1, 2.0 * (i / 1000) + 1)});
    return w;
}

// Even faces are an L with six corners, odd ones a U with eight, so they need 4 and 6 triangles.
// Cells are 4 wide and shapes at most 3, which keeps them apart.
Workload concave(int n) {
    Workload w;
    for (int i = 0; i < n; ++i) {
        const double x = 4.0 * (i % 100), y = 4.0 * (i / 100);
        if (i % 2 == 0)
            w.push_back({{{x, y}, {x + 2, y}, {x + 2, y + 1}, {x + 1, y + 1}, {x + 1, y + 2}, {x, y + 2}}});
        else
            w.push_back({{{x, y},
                          {x + 3, y},
                          {x + 3, y + 3},
                          {x + 2, y + 3},
                          {x + 2, y + 1},
                          {x + 1, y + 1},
                          {x + 1, y + 3},
                          {x, y + 3}}});
    }
    return w;
}

// Points on a circle of radius 100. With n = 100,000 the edges are only about 0.006 long.
Workload convexPolygon(int n) {
    Ring r;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        r.push_back({100 * std::cos(a), 100 * std::sin(a)});
    }
    return {{r}};
}

// n counts vertices, not tips: 1000 gives 500 tips at radius 100 and 500 notches at radius 60. An
// even n keeps the alternation intact where the ring closes.
Workload star(int n) {
    Ring r;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double radius = i % 2 == 0 ? 100 : 60;
        r.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return {{r}};
}

Workload squareWithHoles(int holes) {
    // The smallest square grid that takes all the holes; its last row may stay partly empty. Ten
    // holes give side 4 and an outer square of 9 x 9, and hole 5 covers 3 to 4 on both axes. Holes
    // stay one unit from each other and from the border.
    const int side = static_cast<int>(std::ceil(std::sqrt(double(holes))));
    Face f{rect(0, 0, 2.0 * side + 1, 2.0 * side + 1)};
    for (int k = 0; k < holes; ++k) {
        const double x = 2.0 * (k % side) + 1, y = 2.0 * (k / side) + 1;
        f.push_back(reversed(rect(x, y, x + 1, y + 1)));
    }
    return {f};
}

// Teeth one unit wide and 3 high stand on a bar of height 1, giving 4 * teeth vertices, so 2500
// teeth make 10,000. The top is walked from right to left to keep the ring counter-clockwise.
Workload comb(int teeth) {
    Ring r{{0, 0}, {2.0 * teeth - 1, 0}};
    for (int i = teeth - 1; i >= 0; --i) {
        r.push_back({2.0 * i + 1, 3});
        r.push_back({2.0 * i, 3});
        // The leftmost tooth has no valley after it; its last point (0, 3) closes straight to (0,
        // 0).
        if (i > 0) {
            r.push_back({2.0 * i, 1});
            r.push_back({2.0 * i - 1, 1});
        }
    }
    return {{r}};
}

// Stores functions, not finished sets, so a set takes memory only while something uses it.
const std::map<std::string, std::function<Workload()>>& workloads() {
    static const std::map<std::string, std::function<Workload()>> all = {
        {"quads_1e5", [] { return quads(100000); }},
        {"concave_L_U_1e4", [] { return concave(10000); }},
        {"convex_1e3", [] { return convexPolygon(1000); }},
        {"convex_1e4", [] { return convexPolygon(10000); }},
        {"convex_1e5", [] { return convexPolygon(100000); }},
        {"star_1e3", [] { return star(1000); }},
        {"star_4e3", [] { return star(4000); }},
        {"star_1e4", [] { return star(10000); }},
        {"holes_10", [] { return squareWithHoles(10); }},
        {"holes_100", [] { return squareWithHoles(100); }},
        {"holes_1000", [] { return squareWithHoles(1000); }},
        {"comb_2500", [] { return comb(2500); }},
    };
    return all;
}

util::Mesh toMesh(const Workload& w) {
    std::vector<util::Vector3f> vertices;
    std::vector<util::Mesh::Polygon> faces;
    std::vector<std::uint32_t> holes;
    for (const Face& f : w) {
        // Taken before the rings are added, so it is the index of the outer ring, with the holes
        // at outer + 1 onwards.
        const auto outer = static_cast<std::uint32_t>(faces.size());
        for (const Ring& r : f) {
            util::Mesh::Polygon p;
            for (const Point& q : r) {
                p.indices.push_back(static_cast<std::uint32_t>(vertices.size()));
                // Each ring gets its own vertices, with none shared. Coordinates narrow to float
                // here, while earcut and CGAL work on the doubles.
                vertices.push_back(util::Vector3f{float(q[0]), float(q[1]), 0});
            }
            faces.push_back(std::move(p));
        }
        // A face with holes adds a group: its outer ring, its holes, then the end marker. If the
        // first face has two holes, the list reads 0, 1, 2, HOLE_GROUP_END. A face without holes
        // adds nothing.
        if (f.size() > 1) {
            for (std::uint32_t k = 0; k < f.size(); ++k)
                holes.push_back(outer + k);
            holes.push_back(util::HOLE_GROUP_END);
        }
    }
    util::Mesh mesh("bench", vertices, faces, holes);
    util::mesh::updateFaceNormals(mesh);
    return mesh;
}

void report(benchmark::State& state, std::size_t faces, std::size_t triangles) {
    // The rate multiplies by the iteration count and divides by time, and the invert flag turns it
    // into seconds per face: 100,000 faces in 50 ms give 500 ns. Totals must therefore be for one
    // iteration.
    state.counters["per_face"] =
        benchmark::Counter(double(faces), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["triangles_per_s"] =
        benchmark::Counter(double(triangles), benchmark::Counter::kIsIterationInvariantRate);
}

void triangulatorBench(benchmark::State& state, const std::string& name) {
    const Workload w = workloads().at(name)();
    const util::Mesh mesh = toMesh(w);
    // Kept across iterations, whereas the face map and the result are made anew each time and
    // count towards the time.
    util::Triangulator triangulator;
    std::size_t triangles = 0;
    for (auto _ : state) {
        std::vector<std::uint32_t> faceMap;
        const auto result = triangulator.triangulate(mesh, &faceMap);
        triangles = result->faces.size();
        benchmark::DoNotOptimize(result.get());
    }
    report(state, w.size(), triangles);
}

#if GNR_BENCH_EARCUT
void earcutBench(benchmark::State& state, const std::string& name) {
    const Workload w = workloads().at(name)();
    std::size_t triangles = 0;
    for (auto _ : state) {
        // Reset in each iteration, since report() expects the total of a single pass.
        triangles = 0;
        for (const Face& f : w) {
            const std::vector<std::uint32_t> indices = mapbox::earcut<std::uint32_t>(f);
            triangles += indices.size() / 3;
            benchmark::DoNotOptimize(indices.data());
        }
    }
    report(state, w.size(), triangles);
}
#endif

#if GNR_BENCH_CGAL
struct FaceInfo {
    // -1 means not yet visited. In C++ -1 % 2 is -1, so an unvisited face does not count as
    // inside.
    int nesting = -1;
    bool inDomain() const { return nesting % 2 == 1; }
};
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_2<Kernel>;
using Fbb = CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>;
using Fb = CGAL::Constrained_triangulation_face_base_2<Kernel, Fbb>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;

// Nesting levels by flooding across constrained edges: odd levels lie inside.
void markDomains(CDT& cdt) {
    // Covers the infinite faces too, because the flood starts from one of them.
    for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f)
        f->info().nesting = -1;
    std::vector<CDT::Edge> border;
    // Labels all faces reachable without crossing a constrained edge, using an explicit stack in
    // place of recursion. A face can be pushed by several neighbours before it is labelled, hence
    // the check after popping. Constrained edges are set aside in border for the next level.
    const auto flood = [&cdt, &border](CDT::Face_handle start, int level) {
        std::vector<CDT::Face_handle> queue{start};
        while (!queue.empty()) {
            const CDT::Face_handle fh = queue.back();
            queue.pop_back();
            if (fh->info().nesting != -1)
                continue;
            fh->info().nesting = level;
            for (int i = 0; i < 3; ++i) {
                const CDT::Edge e(fh, i);
                const CDT::Face_handle n = fh->neighbor(i);
                if (n->info().nesting == -1) {
                    if (cdt.is_constrained(e))
                        border.push_back(e);
                    else
                        queue.push_back(n);
                }
            }
        }
    };
    flood(cdt.infinite_face(), 0);
    // Each crossing adds one level: for a square with a hole, outside is 0, the square 1 and the
    // hole 2. The face beyond an edge may already have been reached through another edge, and then
    // it keeps its level.
    while (!border.empty()) {
        const CDT::Edge e = border.back();
        border.pop_back();
        const CDT::Face_handle n = e.first->neighbor(e.second);
        if (n->info().nesting == -1)
            flood(n, e.first->info().nesting + 1);
    }
}

void cgalBench(benchmark::State& state, const std::string& name) {
    const Workload w = workloads().at(name)();
    std::size_t triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        for (const Face& f : w) {
            CDT cdt;
            for (const Ring& r : f) {
                std::vector<Kernel::Point_2> points;
                points.reserve(r.size());
                for (const Point& p : r)
                    points.emplace_back(p[0], p[1]);
                // The last argument closes the ring with an edge from the last point to the first.
                // Ring direction does not matter here, as nesting decides what is inside.
                cdt.insert_constraint(points.begin(), points.end(), true);
            }
            markDomains(cdt);
            for (auto fh = cdt.finite_faces_begin(); fh != cdt.finite_faces_end(); ++fh) {
                if (fh->info().inDomain())
                    ++triangles;
            }
        }
    }
    report(state, w.size(), triangles);
}
#endif

void dumpPolygons(const std::string& dir) {
    for (const auto& [name, make] : workloads()) {
        // The directory must already exist, since opening a stream does not create it.
        std::ofstream out(dir + "/" + name + ".json");
        // 17 significant digits let a reader recover each double exactly.
        out.precision(17);
        out << "[";
        bool firstFace = true;
        for (const Face& f : make()) {
            out << (firstFace ? "" : ",") << "[";
            firstFace = false;
            for (std::size_t r = 0; r < f.size(); ++r) {
                out << (r ? "," : "") << "[";
                for (std::size_t i = 0; i < f[r].size(); ++i)
                    out << (i ? "," : "") << "[" << f[r][i][0] << "," << f[r][i][1] << "]";
                out << "]";
            }
            out << "]";
        }
        out << "]\n";
        std::printf("%s/%s.json\n", dir.c_str(), name.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // 16 is the length of the option with its equals sign, so the directory starts at argv[i]
        // + 16. Dumping returns before any benchmark is registered.
        if (std::strncmp(argv[i], "--dump-polygons=", 16) == 0) {
            dumpPolygons(argv[i] + 16);
            return 0;
        }
    }
    for (const auto& [name, make] : workloads()) {
        // The set's name follows the library's, so a benchmark filter can pick one set across all
        // libraries. Registration has to come before the run call below.
        benchmark::RegisterBenchmark(("Triangulator/" + name).c_str(), triangulatorBench, name)
            ->Unit(benchmark::kMillisecond);
#if GNR_BENCH_EARCUT
        benchmark::RegisterBenchmark(("Earcut/" + name).c_str(), earcutBench, name)->Unit(benchmark::kMillisecond);
#endif
#if GNR_BENCH_CGAL
        benchmark::RegisterBenchmark(("CGAL_CDT/" + name).c_str(), cgalBench, name)->Unit(benchmark::kMillisecond);
#endif
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
