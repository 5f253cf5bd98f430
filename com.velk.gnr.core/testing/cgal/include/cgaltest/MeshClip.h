#pragma once

// CGAL's plane clip of closed triangle meshes, the peer of the mesh cut in tests and benchmarks.
// CGAL stays behind this header.

#include <array>
#include <cstddef>
#include <vector>

namespace cgaltest {

struct TriangleMesh {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<std::size_t, 3>> triangles;
};

struct ClipMeasures {
    double volume = 0;
    double area = 0;
    std::size_t triangles = 0;
};

// Clips the mesh by the plane a x + b y + c z + d = 0, keeping its negative side (CGAL's
// convention). With clipVolume the cut is closed (a closed input gives a closed result),
// otherwise only the surface is clipped. The volume is meaningful for closed results only.
ClipMeasures clipByPlane(const TriangleMesh& mesh, const std::array<double, 4>& plane, bool clipVolume,
                         TriangleMesh* clipped = nullptr);

// A closed polyhedron as a polygon soup; the windings need not agree.
struct PolygonSoup {
    std::vector<std::array<double, 3>> points;
    std::vector<std::vector<std::size_t>> polygons;
};

// Clips the triangle surface by the closed clipper (oriented to bound its volume first), keeping
// the part of the surface inside it; no cut is closed. The volume stays 0.
ClipMeasures clipByClosedMesh(const TriangleMesh& surface, const PolygonSoup& clipper, TriangleMesh* clipped = nullptr);

} // namespace cgaltest
