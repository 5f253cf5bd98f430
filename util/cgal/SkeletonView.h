#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace cgal {

// A read-only copy of the links of one straight skeleton, in the skeleton's own list orders.
// Every step that turns a skeleton into faces reads it through this view; indices refer to the
// view's own lists and -1 means "none" (a halfedge on the unbounded side has face -1).
struct SkeletonView {
    struct Vertex {
        double x = 0;
        double y = 0;
        double time = 0;
        int id = 0;
        int halfedge = -1; // the halfedge stored with the vertex (it ends at the vertex)
    };
    struct Halfedge {
        int id = 0;
        int twin = -1;
        int next = -1;
        int prev = -1;
        int vertex = -1; // target
        int face = -1;
    };
    struct Face {
        int id = 0;
        int halfedge = -1;
    };

    std::vector<Vertex> vertices;
    std::vector<Halfedge> halfedges;
    std::vector<Face> faces;
};

// Raised inside the adapter when the links of a view are inconsistent (an index out of range or
// a walk that does not close within the halfedge count); the entry points answer null.
class BrokenSkeleton : public std::runtime_error {
public:
    BrokenSkeleton() : std::runtime_error("broken skeleton") {}
};

} // namespace cgal
