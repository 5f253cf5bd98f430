#pragma once

// CGAL's surface-mesh orientation checks, border measure, polygon-soup orientation and simple
// polygon test, the peers of the mesh library's face orientation, boundary length and merging
// along overlapping edges in tests and benchmarks. CGAL stays behind this header.

#include "cgaltest/MeshOracles.h"

#include <cstddef>
#include <vector>

namespace cgaltest {

struct OrientationCheck {
    bool loaded = false;        // every face went into a Surface_mesh (consistent windings only)
    std::size_t components = 0; // connected components of the loaded mesh
    bool allOutward = false;    // each closed component passes is_outward_oriented
};

// Loads the faces into a Surface_mesh face by face (add_face refuses a face whose winding
// disagrees with a neighbour's) and checks each connected component's orientation.
OrientationCheck checkOutwardOrientation(const std::vector<Point3>& points, const std::vector<Cycle>& faces);

// The summed length of the border halfedges of the faces loaded into a Surface_mesh; -1 when a
// face does not load.
double borderLength(const std::vector<Point3>& points, const std::vector<Cycle>& faces);

// Seconds orient_polygon_soup takes over a copy of the soup (the copy not timed), for benchmarks.
double orientPolygonSoupSeconds(const std::vector<Point3>& points, const std::vector<Cycle>& faces);
// The same followed by the conversion to a Surface_mesh and PMP::orient.
double orientToSurfaceMeshSeconds(const std::vector<Point3>& points, const std::vector<Cycle>& faces);

// Whether the ring is a simple polygon (is_simple_2), and its signed area.
bool isSimplePolygon(const std::vector<Point2>& ring, double& signedArea);

} // namespace cgaltest
