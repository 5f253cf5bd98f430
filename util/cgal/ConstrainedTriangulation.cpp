#include "util/cgal/ConstrainedTriangulation.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <cmath>

namespace cgal {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
// Vertex info: the point's index. Face info: the nesting level.
using Vb = CGAL::Triangulation_vertex_base_with_info_2<std::uint32_t, Kernel>;
using Fbb = CGAL::Triangulation_face_base_with_info_2<int, Kernel>;
using Fb = CGAL::Constrained_triangulation_face_base_2<Kernel, Fbb>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
// Any meeting of two constraints throws instead of inserting constructed points.
using CDT = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::No_constraint_intersection_tag>;

// Nesting levels by flooding across constrained edges from the infinite face: odd levels lie
// inside an odd number of rings.
void markNesting(CDT& cdt) {
    for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f)
        f->info() = -1;
    std::vector<CDT::Edge> border;
    std::vector<CDT::Face_handle> queue;
    const auto flood = [&](CDT::Face_handle start, int level) {
        queue.assign(1, start);
        while (!queue.empty()) {
            const CDT::Face_handle fh = queue.back();
            queue.pop_back();
            if (fh->info() != -1)
                continue;
            fh->info() = level;
            for (int i = 0; i < 3; ++i) {
                const CDT::Face_handle n = fh->neighbor(i);
                if (n->info() != -1)
                    continue;
                if (cdt.is_constrained(CDT::Edge(fh, i)))
                    border.emplace_back(fh, i);
                else
                    queue.push_back(n);
            }
        }
    };
    flood(cdt.infinite_face(), 0);
    while (!border.empty()) {
        const CDT::Edge e = border.back();
        border.pop_back();
        const CDT::Face_handle n = e.first->neighbor(e.second);
        if (n->info() == -1)
            flood(n, e.first->info() + 1);
    }
}

} // namespace

bool triangulateRings(const std::vector<std::array<double, 2>>& points, const std::vector<std::size_t>& ringEnds,
                      std::vector<std::array<std::uint32_t, 3>>& triangles) {
    triangles.clear();
    if (points.size() >= std::size_t{UINT32_MAX} || ringEnds.empty() || ringEnds.back() != points.size())
        return false;
    std::size_t start = 0;
    for (std::size_t end : ringEnds) {
        if (end < start || end - start < 3)
            return false;
        start = end;
    }
    std::vector<Kernel::Point_2> cgalPoints;
    cgalPoints.reserve(points.size());
    for (const auto& p : points) {
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
            return false;
        cgalPoints.emplace_back(p[0], p[1]);
    }

    // Each ring goes in as a closed polyline, every corner right after its predecessor (as a
    // polyline constraint goes in): the new edge is short and its corner's location is found from
    // the last one.
    CDT cdt;
    try {
        start = 0;
        for (std::size_t end : ringEnds) {
            CDT::Vertex_handle first, previous;
            for (std::size_t i = start; i < end; ++i) {
                const std::size_t before = cdt.number_of_vertices();
                const CDT::Vertex_handle v =
                    cdt.insert(cgalPoints[i], previous == CDT::Vertex_handle() ? CDT::Face_handle() : previous->face());
                if (cdt.number_of_vertices() == before)
                    return false; // a repeated point
                v->info() = static_cast<std::uint32_t>(i);
                if (previous != CDT::Vertex_handle())
                    cdt.insert_constraint(previous, v);
                else
                    first = v;
                previous = v;
            }
            cdt.insert_constraint(previous, first);
            start = end;
        }
    } catch (const CDT::Intersection_of_constraints_exception&) {
        return false;
    }
    if (cdt.dimension() < 2)
        return false;
    markNesting(cdt);
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        if (f->info() % 2 == 1)
            triangles.push_back({f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()});
    }
    return true;
}

} // namespace cgal
