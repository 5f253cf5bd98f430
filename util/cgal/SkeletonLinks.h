#pragma once

// Bounds-checked reading of a skeleton view, shared by the adapter's sources: every link read
// goes through these, and a link out of range raises BrokenSkeleton.

#include "util/cgal/SkeletonView.h"

#include <array>
#include <optional>
#include <vector>

namespace cgal {

inline int checkedIndex(int index, std::size_t size) {
    if (index < 0 || static_cast<std::size_t>(index) >= size)
        throw BrokenSkeleton();
    return index;
}

struct SkeletonLinks {
    const SkeletonView& s;
    const SkeletonView::Halfedge& he(int h) const { return s.halfedges[checkedIndex(h, s.halfedges.size())]; }
    const SkeletonView::Vertex& vx(int v) const { return s.vertices[checkedIndex(v, s.vertices.size())]; }
    int twin(int h) const { return checkedIndex(he(h).twin, s.halfedges.size()); }
    int next(int h) const { return checkedIndex(he(h).next, s.halfedges.size()); }
    int prev(int h) const { return checkedIndex(he(h).prev, s.halfedges.size()); }
    int face(int h) const { return he(h).face; }
    int targetIndex(int h) const { return checkedIndex(he(h).vertex, s.vertices.size()); }
    int sourceIndex(int h) const { return targetIndex(twin(h)); }
    const SkeletonView::Vertex& target(int h) const { return vx(he(h).vertex); }
    const SkeletonView::Vertex& source(int h) const { return target(twin(h)); }
    bool isContourVertex(const SkeletonView::Vertex& v) const {
        return face(v.halfedge) < 0 || face(twin(v.halfedge)) < 0;
    }
    // The face's one halfedge whose twin lies on the unbounded side.
    int contourHalfedge(const SkeletonView::Face& f) const {
        int c = checkedIndex(f.halfedge, s.halfedges.size());
        for (std::size_t steps = 0; face(c) >= 0 && face(twin(c)) >= 0; ++steps) {
            if (steps > s.halfedges.size())
                throw BrokenSkeleton();
            c = next(c);
        }
        return c;
    }
};

// CGAL-free access to the skeleton builder for the adapter's other sources.
using Point2 = std::array<double, 2>;
// A simple ring whose edges CGAL can resolve (see hasResolvableEdges).
bool isSimpleRing(const std::vector<Point2>& ring);
// Holes strictly inside the outer ring and outside each other, no two rings touching.
bool ringsNested(const std::vector<Point2>& outer, const std::vector<std::vector<Point2>>& holes);
// The interior skeleton of the outer ring with holes; nothing when CGAL gives none.
std::optional<SkeletonView> buildInteriorSkeleton(const std::vector<Point2>& outer,
                                                  const std::vector<std::vector<Point2>>& holes);
// The interior acceptance test on a view.
bool isValidInteriorSkeleton(const std::vector<Point2>& points, const SkeletonView& skeleton);

} // namespace cgal
