#pragma once

// The one header that names CGAL's skeleton types; only util/cgal/ sources and their tests
// include it. A CGAL upgrade touches this header and the view's construction.

#include "util/Mesh.h"
#include "util/cgal/SkeletonView.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/Straight_skeleton_2.h>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace cgal {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;
using Polygon = CGAL::Polygon_2<Kernel>;
using Skeleton = CGAL::Straight_skeleton_2<Kernel>;
using SkeletonPtr = boost::shared_ptr<Skeleton>;

// The links of a CGAL skeleton: contour vertices, contour halfedges and faces in CGAL's (input)
// order, the nodes and bisectors after them in an order of their geometry, never of addresses.
SkeletonView makeSkeletonView(const Skeleton& skeleton);

// Appends the face's vertices (x, y as doubles widened from float), in index order or reversed,
// and returns their mean z (float sum times 1/n in float).
float getFacePoints(const util::Mesh& mesh, std::size_t face, bool reversed, std::vector<Point>& points);

// False when an edge of the ring is shorter than 2^-40 of its largest coordinate: CGAL's
// constructions cannot resolve it (5.5.1 ran out of memory merging the nodes of a ring with
// coordinates of 1e30 and edges of 1e-38).
bool hasResolvableEdges(const std::vector<Point>& ring);

// Acceptance tests of a skeleton: vertices inside the points' box grown by 1 and, at each contour
// vertex, a skeleton edge that bisects the corner (interior); vertices inside the box grown by
// the outer frame margin + 1 (exterior). False for a null skeleton.
bool isValidInteriorSkeleton(const std::vector<Point>& points, const SkeletonPtr& skeleton);
bool isValidInteriorSkeleton(const std::vector<Point>& points, const SkeletonView& skeleton);
bool isValidExteriorSkeleton(const std::vector<Point>& points, const SkeletonPtr& skeleton, double d);

} // namespace cgal
