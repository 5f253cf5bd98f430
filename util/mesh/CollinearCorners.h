#pragma once

#include "util/Mesh.h"

#include <algorithm>
#include <cstdint>
#include <queue>
#include <vector>

namespace util {

// Squared distance of p from the line through a and b; the squared distance to a when a and b
// are closer than 1e-25 in squared length.
double pointLineDistanceSquared(const Vector3f& p, const Vector3f& a, const Vector3f& b);

// A corner that may go: its kept neighbours' positions, its own and how far off the line
// through its neighbours it lies (the smaller squared distance).
struct CollinearCorner {
    std::size_t previous;
    std::size_t corner;
    std::size_t next;
    double value;
};

struct CollinearCornerAfter {
    bool operator()(const CollinearCorner& a, const CollinearCorner& b) const {
        return a.value > b.value || (a.value == b.value && a.corner > b.corner);
    }
};

// Smallest value first, ties by the lower corner position.
using CollinearCornerHeap = std::priority_queue<CollinearCorner, std::vector<CollinearCorner>, CollinearCornerAfter>;

// Evaluates corner i of the face against its nearest kept neighbours and pushes it when either
// neighbour lies closer than the tolerance to the line through the corner and the other one.
void pushCollinearCorner(CollinearCornerHeap& heap, const std::vector<Vector3f>& vertices, const Mesh::Polygon& face,
                         const std::vector<bool>& removed, std::size_t i, double squaredTolerance);

// Removes the face's collinear corners, most collinear first, re-evaluating the neighbours of
// each removed one; a removed corner becomes a repeat of the kept corner before it (the lists
// keep their length until the indices are cleaned). A face below three corners is emptied. True
// when the face had a candidate (and so may have changed) or was emptied.
bool removeCollinearFaceCorners(const std::vector<Vector3f>& vertices, Mesh::Polygon& face, double squaredTolerance,
                                const std::vector<bool>* selection);

} // namespace util

namespace util::mesh {

// Face by face, removes corners whose neighbours lie within the distance of the line through
// the corner, most collinear first (with a selection only selected vertices); faces left
// below three corners go, indices are cleaned as after a vertex merge.
void removeCollinearCorners(Mesh& mesh, float tolerance, std::vector<bool>* selection);

} // namespace util::mesh
